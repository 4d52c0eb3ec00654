// BridgeRequest: one request the web application posted to the "qvtBridge" message handler.
//
//   auto request = BridgeRequest::decode(R"({"id":"7","type":"taskbar.items"})");
//   if (request && request->payload) {
//       auto window = request->payload->find("window");
//   }
//
// Wire form: {"id": string, "type": string, "payload"?: object}. "payload" that is absent or null
// means none. Members the decoder does not know are ignored; a present member of the wrong JSON type
// makes the whole request undecodable. A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"
#include "platform/Result.h"

namespace qvt {

struct BridgeRequest {
    std::string id;
    std::string type;
    std::optional<JSONValue::Object> payload;

    // Errors: code "invalid_json" (not JSON, not an object, a required member missing or a member of
    // the wrong type).
    static Result<BridgeRequest> decode(std::string_view jsonText);
    static Result<BridgeRequest> fromJSON(const JSONValue& value);

    // Compact JSON text; "payload" is left out when absent. Fails like JSONValue::encode.
    Result<std::string> encode() const;
    // Writes that text; false when encode would fail.
    bool writeJSON(JSONWriter& writer) const;

    bool operator==(const BridgeRequest&) const = default;
};

}  // namespace qvt
