/*
 * Converts the pin list to and from JSON text. Decoding fails as a whole only when the text is not
 * JSON or not an array; a bad element merely raises the skipped count. Order and duplicates pass
 * through unchanged in both directions.
 */
#include "taskbar/apps/PinnedApp.h"

#include "foundation/json/JSONValue.h"

namespace qvt {

Result<DecodedPinnedApps> decodePinnedApps(std::string_view text) {
    auto json = JSONValue::decode(text);
    if (!json) return json.error();
    const JSONValue::Array* elements = json->asArray();
    if (!elements) return makeError("invalid_pins", "The pinned apps are not a list");
    DecodedPinnedApps decoded;
    for (const JSONValue& element : *elements) {
        const JSONValue* identifier = element.find("bundleIdentifier");
        if (!identifier || !identifier->asString() || identifier->asString()->empty()) {
            ++decoded.skippedElements;
            continue;
        }
        const JSONValue* path = element.find("path");
        // A path that is absent or not text becomes an empty string, the same value as a path not
        // yet known.
        std::string pathText = path && path->asString() ? *path->asString() : std::string();
        decoded.pins.push_back(PinnedApp{*identifier->asString(), std::move(pathText)});
    }
    return decoded;
}

Result<std::string> encodePinnedApps(const std::vector<PinnedApp>& pins) {
    JSONValue::Array elements;
    elements.reserve(pins.size());
    for (const PinnedApp& pin : pins) {
        // An empty path is written out too, so each stored object has both keys.
        elements.emplace_back(
            JSONValue::Object{{"bundleIdentifier", pin.bundleIdentifier}, {"path", pin.path}});
    }
    return JSONValue(std::move(elements)).encode();
}

}  // namespace qvt
