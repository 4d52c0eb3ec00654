/*
 * Finds a key in the optional payload and copies its value out in the requested type, or returns
 * the shared missing-key error.
 */
#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// The pointer leads into the payload, so it must not outlive it; the readers below copy the value
// before returning.
const JSONValue* member(const Payload& payload, std::string_view key) {
    if (!payload) return nullptr;
    auto it = payload->find(std::string(key));
    return it == payload->end() ? nullptr : &it->second;
}

}  // namespace

Error missingKey(std::string_view key) {
    return makeError("invalid_payload", "Missing " + std::string(key));
}

Result<JSONValue> requireValue(const Payload& payload, std::string_view key) {
    if (const JSONValue* value = member(payload, key)) return *value;
    return missingKey(key);
}

Result<std::string> requireString(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    // An empty string is present and passes; a caller that needs text must check for that itself.
    if (const std::string* text = value ? value->asString() : nullptr) return *text;
    return missingKey(key);
}

Result<bool> requireBool(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    if (auto flag = value ? value->asBool() : std::nullopt) return *flag;
    return missingKey(key);
}

}  // namespace qvt
