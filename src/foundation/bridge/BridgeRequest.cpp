/*
 * Reads requests from text or a parsed value and writes them back as JSON. Both ways of reading
 * end in one helper that needs members it may change: decode hands over the tree it has just
 * parsed, while fromJSON has only a const value and passes a copy.
 */
#include "foundation/bridge/BridgeRequest.h"

#include "foundation/bridge/WireMembers.h"

namespace qvt {

namespace {

// Callers must not count on the payload still being in the members afterwards. The first member
// that fails ends the read with its error.
Result<BridgeRequest> readRequest(JSONValue::Object& members) {
    auto id = wire::requiredString(members, "id");
    if (!id) return id.error();
    auto type = wire::requiredString(members, "type");
    if (!type) return type.error();
    auto payload = wire::takeOptionalObject(members, "payload");
    if (!payload) return payload.error();
    return BridgeRequest{std::move(id).value(), std::move(type).value(), std::move(payload).value()};
}

}  // namespace

Result<BridgeRequest> BridgeRequest::decode(std::string_view jsonText) {
    auto value = JSONValue::decode(jsonText);
    if (!value) return value.error();
    auto* members = value->asObject();
    if (!members) return wire::undecodable("Bridge request is not a JSON object");
    return readRequest(*members);
}

Result<BridgeRequest> BridgeRequest::fromJSON(const JSONValue& value) {
    auto* members = value.asObject();
    if (!members) return wire::undecodable("Bridge request is not a JSON object");
    JSONValue::Object copy = *members;
    return readRequest(copy);
}

Result<std::string> BridgeRequest::encode() const {
    return wire::encodeMessage(*this);
}

// False can come after part of the object has been written.
bool BridgeRequest::writeJSON(JSONWriter& writer) const {
    writer.text("{\"id\":");
    if (!writer.string(id)) return false;
    writer.text(",\"type\":");
    if (!writer.string(type)) return false;
    if (payload && !wire::writeObjectMember(writer, "payload", *payload)) return false;
    writer.text("}");
    return true;
}

}  // namespace qvt
