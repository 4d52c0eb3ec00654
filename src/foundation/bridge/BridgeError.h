// BridgeError: why a bridge request failed, as the web application sees it.
//
//   return BridgeResponse::failure(request.id, BridgeError{"invalid_payload", "Missing window"});
//
// `code` is a snake_case word the web application may switch on; `message` is text for the user.
// Both members are required on the wire. A plain value; no thread affinity.
#pragma once

#include <string>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

struct BridgeError {
    std::string code;
    std::string message;

    // {"code": ..., "message": ...}
    JSONValue::Object toJSON() const;
    // Reads the wire form; unknown members are ignored, a missing or non-string member is an error
    // (code "invalid_json").
    static Result<BridgeError> fromJSON(const JSONValue& value);

    bool operator==(const BridgeError&) const = default;
};

}  // namespace qvt
