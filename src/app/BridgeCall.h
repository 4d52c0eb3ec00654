// BridgeCall: one bridge request as a handler of the dispatcher sees it.
//
//   BridgeResponse SettingsRequestHandlers::handleSettingsUpdate(const BridgeCall& call) {
//       auto path = requireString(call.payload, "path");
//       if (!path) return call.fail(path.error());
//       ...
//       return call.succeed(snapshot.toJSON());
//   }
//
// It borrows everything from the dispatcher for the length of one synchronous call; a handler that
// finishes later copies what it needs. Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ActionOutcome.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "platform/Result.h"
#include "platform/WebView.h"

namespace qvt {

struct BridgeCall {
    const std::string& id;
    // The method name of the table row that matched.
    std::string_view method;
    const std::optional<JSONValue::Object>& payload;
    // The web view that sent the request; may be empty.
    const std::shared_ptr<WebView>& webView;

    BridgeResponse succeed(JSONValue::Object result) const {
        return BridgeResponse::success(id, std::move(result));
    }
    BridgeResponse fail(std::string code, std::string message,
                        std::optional<JSONValue::Object> result = std::nullopt) const {
        return BridgeResponse::failure(id, BridgeError{std::move(code), std::move(message)},
                                       std::move(result));
    }
    BridgeResponse fail(const Error& error) const { return fail(error.code, error.message); }
    BridgeResponse answer(ActionOutcome outcome) const {
        if (outcome.error) return fail(outcome.error->code, outcome.error->message, std::move(outcome.result));
        return succeed(outcome.result.value_or(JSONValue::Object{}));
    }
};

}  // namespace qvt
