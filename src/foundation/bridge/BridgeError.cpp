/*
 * Converts an error to its two-member JSON object and reads it back, stopping at the first member
 * that cannot be read, so a half-filled error is never returned.
 */
#include "foundation/bridge/BridgeError.h"

#include "foundation/bridge/WireMembers.h"

namespace qvt {

JSONValue::Object BridgeError::toJSON() const {
    return {{"code", code}, {"message", message}};
}

Result<BridgeError> BridgeError::fromJSON(const JSONValue& value) {
    auto members = wire::object(value, "Bridge error");
    if (!members) return members.error();
    auto code = wire::requiredString(**members, "code");
    if (!code) return code.error();
    auto message = wire::requiredString(**members, "message");
    if (!message) return message.error();
    return BridgeError{std::move(code).value(), std::move(message).value()};
}

}  // namespace qvt
