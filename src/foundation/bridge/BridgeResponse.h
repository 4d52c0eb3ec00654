// BridgeResponse: the one answer to a bridge request, delivered as the "qvt:response" DOM event.
//
//   return BridgeResponse::success(request.id, {{"state", "opened"}});
//   return BridgeResponse::failure(request.id, {"invalid_payload", "Missing window"});
//
// Wire form: {"id": string, "ok": bool, "result"?: object, "error"?: {"code", "message"}}; optional
// members are left out entirely when absent, never written as null. A failure may still carry a
// result when that tells the web application something. A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/bridge/BridgeError.h"
#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"
#include "platform/Result.h"

namespace qvt {

struct BridgeResponse {
    std::string id;
    bool ok = false;
    std::optional<JSONValue::Object> result;
    std::optional<BridgeError> error;

    static BridgeResponse success(std::string id, std::optional<JSONValue::Object> result = std::nullopt);
    static BridgeResponse failure(std::string id, BridgeError error,
                                  std::optional<JSONValue::Object> result = std::nullopt);

    // Compact JSON text with the members in the order id, ok, result, error. Errors: code
    // "invalid_value" when the result or a text is not representable (non-finite number, invalid UTF-8).
    Result<std::string> encode() const;
    // Writes that text; false when encode would fail.
    bool writeJSON(JSONWriter& writer) const;

    // Reads the wire form ("result" or "error" that is null counts as absent). Errors: code
    // "invalid_json".
    static Result<BridgeResponse> decode(std::string_view jsonText);
    static Result<BridgeResponse> fromJSON(const JSONValue& value);

    bool operator==(const BridgeResponse&) const = default;
};

}  // namespace qvt
