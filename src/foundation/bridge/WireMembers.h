// Readers of the members of the bridge's wire objects, shared by the four wire types.
//
// The rules are those of the wire: members the reader does not know are ignored; a required member
// must be present with its JSON type; an optional member may be absent or null; a present member of
// the wrong JSON type makes the whole message undecodable (error code "invalid_json").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"
#include "platform/Result.h"

namespace qvt::wire {

inline Error undecodable(std::string_view what) {
    return makeError("invalid_json", std::string(what));
}

inline Result<const JSONValue::Object*> object(const JSONValue& value, std::string_view typeName) {
    if (auto* members = value.asObject()) return members;
    return undecodable(std::string(typeName) + " is not a JSON object");
}

inline Result<std::string> requiredString(const JSONValue::Object& members, const std::string& key) {
    auto it = members.find(key);
    if (it == members.end()) return undecodable("Missing member \"" + key + "\"");
    if (auto* text = it->second.asString()) return *text;
    return undecodable("Member \"" + key + "\" is not a string");
}

inline Result<bool> requiredBool(const JSONValue::Object& members, const std::string& key) {
    auto it = members.find(key);
    if (it == members.end()) return undecodable("Missing member \"" + key + "\"");
    if (auto flag = it->second.asBool()) return *flag;
    return undecodable("Member \"" + key + "\" is not a boolean");
}

// The member's value when present and not null; nullptr when absent or null.
inline const JSONValue* optionalMember(const JSONValue::Object& members, const std::string& key) {
    auto it = members.find(key);
    if (it == members.end() || it->second.isNull()) return nullptr;
    return &it->second;
}

inline Result<std::optional<JSONValue::Object>> optionalObject(const JSONValue::Object& members,
                                                               const std::string& key) {
    const JSONValue* member = optionalMember(members, key);
    if (!member) return std::optional<JSONValue::Object>();
    if (auto* value = member->asObject()) return std::optional<JSONValue::Object>(*value);
    return undecodable("Member \"" + key + "\" is not an object");
}

// Moves the object out of a decoded value, which the caller owns.
inline Result<std::optional<JSONValue::Object>> takeOptionalObject(JSONValue::Object& members,
                                                                   const std::string& key) {
    auto it = members.find(key);
    if (it == members.end() || it->second.isNull()) return std::optional<JSONValue::Object>();
    if (auto* value = it->second.asObject()) return std::optional<JSONValue::Object>(std::move(*value));
    return undecodable("Member \"" + key + "\" is not an object");
}

// Writes `,"key":` and the JSON text of the object; false when the object cannot be written.
inline bool writeObjectMember(JSONWriter& writer, std::string_view key, const JSONValue::Object& value) {
    writer.text(",\"");
    writer.text(key);
    writer.text("\":");
    return writer.object(value);
}

// The compact JSON text of a wire message, or the writer's error.
template <typename Message>
Result<std::string> encodeMessage(const Message& message) {
    std::string out;
    JSONWriter writer(out);
    if (!message.writeJSON(writer)) return JSONWriter::unwritableError();
    return out;
}

}  // namespace qvt::wire
