// BridgeEvent: an unsolicited message to the web application, delivered as the "qvt:event" DOM event.
//
//   bridge.broadcastEvent("settings.changed", snapshot);
//
// Wire form: {"type": string, "payload"?: object}; "payload" is left out when absent. A plain
// value; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"
#include "platform/Result.h"

namespace qvt {

struct BridgeEvent {
    std::string type;
    std::optional<JSONValue::Object> payload;

    // Compact JSON text with the members in the order type, payload. Fails like JSONValue::encode.
    Result<std::string> encode() const;
    // Writes that text; false when encode would fail.
    bool writeJSON(JSONWriter& writer) const;

    // Reads the wire form ("payload" that is null counts as absent). Errors: code "invalid_json".
    static Result<BridgeEvent> decode(std::string_view jsonText);
    static Result<BridgeEvent> fromJSON(const JSONValue& value);

    bool operator==(const BridgeEvent&) const = default;
};

}  // namespace qvt
