#include "app/PayloadReaders.h"

#include <cmath>

namespace qvt {

namespace {

const JSONValue* member(const Payload& payload, std::string_view key) {
    if (!payload) return nullptr;
    auto it = payload->find(std::string(key));
    return it == payload->end() ? nullptr : &it->second;
}

std::optional<double> finiteNumber(const JSONValue* value) {
    if (!value) return std::nullopt;
    auto number = value->asNumber();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

std::optional<double> finiteNumber(const JSONValue::Object& object, const char* key) {
    auto it = object.find(key);
    return finiteNumber(it == object.end() ? nullptr : &it->second);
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

Result<double> requireNumber(const Payload& payload, std::string_view key) {
    if (auto number = finiteNumber(member(payload, key))) return *number;
    return missingKey(key);
}

Result<bool> requireBool(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    if (auto flag = value ? value->asBool() : std::nullopt) return *flag;
    return missingKey(key);
}

Result<WindowCase> requireWindowCase(const Payload& payload) {
    const JSONValue* value = member(payload, "window");
    if (const std::string* text = value ? value->asString() : nullptr) {
        if (auto kind = windowCaseFromRawValue(*text)) return *kind;
    }
    return missingKey("window");
}

std::optional<Rect> parseRect(const Payload& payload, std::string_view key) {
    const JSONValue* value = member(payload, key);
    const JSONValue::Object* object = value ? value->asObject() : nullptr;
    if (!object) return std::nullopt;
    auto x = finiteNumber(*object, "x");
    auto y = finiteNumber(*object, "y");
    auto width = finiteNumber(*object, "width");
    auto height = finiteNumber(*object, "height");
    if (!x || !y || !width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
    return Rect{{*x, *y}, {*width, *height}};
}

std::optional<Size> parseSize(const Payload& payload) {
    const JSONValue* value = member(payload, "size");
    const JSONValue::Object* object = value ? value->asObject() : nullptr;
    if (!object) return std::nullopt;
    auto width = finiteNumber(*object, "width");
    auto height = finiteNumber(*object, "height");
    if (!width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
    return Size{*width, *height};
}

JSONValue::Object rectPayload(const Rect& rect) {
    return {{"x", rect.minX()}, {"y", rect.minY()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<std::uint32_t> displayIdOfScreen(const std::optional<Screen>& screen) {
    if (!screen) return std::nullopt;
    return screen->displayNumber();
}

}  // namespace qvt
