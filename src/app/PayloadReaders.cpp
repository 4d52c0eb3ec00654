#include "app/PayloadReaders.h"

#include <cmath>

namespace qvt {

namespace {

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
    if (const std::string* text = value ? value->asString() : nullptr) return *text;
    return missingKey(key);
}

Result<bool> requireBool(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    if (auto flag = value ? value->asBool() : std::nullopt) return *flag;
    return missingKey(key);
}

namespace {

std::optional<double> numberIn(const JSONValue::Object& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? std::nullopt : it->second.asNumber();
}

}  // namespace

std::optional<Rect> parseRect(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    const JSONValue::Object* object = value ? value->asObject() : nullptr;
    if (!object) return std::nullopt;
    auto x = numberIn(*object, "x");
    auto y = numberIn(*object, "y");
    auto width = numberIn(*object, "width");
    auto height = numberIn(*object, "height");
    if (!x || !y || !width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
    return Rect{{*x, *y}, {*width, *height}};
}

std::optional<Size> parseSize(const Payload& payload) {
    const JSONValue* value = member(payload, "size");
    const JSONValue::Object* object = value ? value->asObject() : nullptr;
    if (!object) return std::nullopt;
    auto width = numberIn(*object, "width");
    auto height = numberIn(*object, "height");
    if (!width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
    return Size{*width, *height};
}

JSONValue::Object rectPayload(const Rect& rect) {
    return {{"x", rect.minX()}, {"y", rect.minY()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<std::int64_t> windowNumber(const JSONValue& value) {
    auto number = value.asNumber();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    double whole = std::trunc(*number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

}  // namespace qvt
