/*
 * Writes an event piece by piece into a JSON writer and reads one back from text or a parsed
 * value. Decoding text only parses it and then relies on fromJSON, so both ways in apply the same
 * member checks.
 */
#include "foundation/bridge/BridgeEvent.h"

#include "foundation/bridge/WireMembers.h"

namespace qvt {

Result<std::string> BridgeEvent::encode() const {
    return wire::encodeMessage(*this);
}

// After a false return the writer has already taken the opening text, so the output must be
// discarded.
bool BridgeEvent::writeJSON(JSONWriter& writer) const {
    writer.text("{\"type\":");
    if (!writer.string(type)) return false;
    if (payload && !wire::writeObjectMember(writer, "payload", *payload)) return false;
    writer.text("}");
    return true;
}

Result<BridgeEvent> BridgeEvent::decode(std::string_view jsonText) {
    auto value = JSONValue::decode(jsonText);
    if (!value) return value.error();
    return fromJSON(*value);
}

Result<BridgeEvent> BridgeEvent::fromJSON(const JSONValue& value) {
    auto members = wire::object(value, "Bridge event");
    if (!members) return members.error();
    auto type = wire::requiredString(**members, "type");
    if (!type) return type.error();
    auto payload = wire::optionalObject(**members, "payload");
    if (!payload) return payload.error();
    return BridgeEvent{std::move(type).value(), std::move(payload).value()};
}

}  // namespace qvt
