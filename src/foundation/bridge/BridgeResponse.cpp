/*
 * Builds, writes and reads the answer to a request. The two factories fix how the ok flag and the
 * error go together, while the reader takes the members as they come, handing a nested error
 * object to BridgeError.
 */
#include "foundation/bridge/BridgeResponse.h"

#include "foundation/bridge/WireMembers.h"

namespace qvt {

// A success made here never carries an error, whereas a failure always carries one and may have a
// result too.
BridgeResponse BridgeResponse::success(std::string id, std::optional<JSONValue::Object> result) {
    return BridgeResponse{std::move(id), true, std::move(result), std::nullopt};
}

BridgeResponse BridgeResponse::failure(std::string id, BridgeError error,
                                       std::optional<JSONValue::Object> result) {
    return BridgeResponse{std::move(id), false, std::move(result), std::move(error)};
}

Result<std::string> BridgeResponse::encode() const {
    return wire::encodeMessage(*this);
}

// Only the optional members are skipped; ok is written for both outcomes. A false return leaves an
// unfinished object behind.
bool BridgeResponse::writeJSON(JSONWriter& writer) const {
    writer.text("{\"id\":");
    if (!writer.string(id)) return false;
    writer.text(ok ? ",\"ok\":true" : ",\"ok\":false");
    if (result && !wire::writeObjectMember(writer, "result", *result)) return false;
    if (error && !wire::writeObjectMember(writer, "error", error->toJSON())) return false;
    writer.text("}");
    return true;
}

Result<BridgeResponse> BridgeResponse::decode(std::string_view jsonText) {
    auto value = JSONValue::decode(jsonText);
    if (!value) return value.error();
    return fromJSON(*value);
}

// The flag and the error are not checked against each other: {"id":"7","ok":false} decodes to a
// failure without an error.
Result<BridgeResponse> BridgeResponse::fromJSON(const JSONValue& value) {
    auto members = wire::object(value, "Bridge response");
    if (!members) return members.error();
    const JSONValue::Object& m = **members;
    auto id = wire::requiredString(m, "id");
    if (!id) return id.error();
    auto ok = wire::requiredBool(m, "ok");
    if (!ok) return ok.error();
    auto result = wire::optionalObject(m, "result");
    if (!result) return result.error();
    std::optional<BridgeError> error;
    if (const JSONValue* member = wire::optionalMember(m, "error")) {
        auto decoded = BridgeError::fromJSON(*member);
        if (!decoded) return decoded.error();
        error = std::move(decoded).value();
    }
    return BridgeResponse{std::move(id).value(), *ok, std::move(result).value(), std::move(error)};
}

}  // namespace qvt
