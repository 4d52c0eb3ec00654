// ActionOutcome: what an action asked for by the web application or a menu row came to: the result
// it reports and, when it failed, the error (a failure may still report a result). A bridge request
// answers it through `BridgeCall::answer`; a menu row only acts.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

struct ActionOutcome {
    std::optional<JSONValue::Object> result;
    std::optional<Error> error;

    static ActionOutcome success(JSONValue::Object result) { return {std::move(result), std::nullopt}; }
    static ActionOutcome failure(std::string code, std::string message,
                                 std::optional<JSONValue::Object> result = std::nullopt) {
        return {std::move(result), Error{std::move(code), std::move(message)}};
    }
    static ActionOutcome failure(Error error) { return {std::nullopt, std::move(error)}; }

    bool ok() const { return !error.has_value(); }
};

}  // namespace qvt
