/*
 * Converts a tray layout to JSON text and back. Decoding checks the shape step by step and returns
 * the first error met, so a caller gets both orders or neither; keys other than the two are
 * ignored, and repeated identifiers pass through unchanged.
 */
#include "taskbar/tray/TrayLayout.h"

#include "foundation/json/JSONValue.h"

namespace qvt {

namespace {

Result<std::vector<std::string>> readOrder(const JSONValue::Object& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end()) return makeError("invalid_layout", std::string("missing ") + std::string(key));
    const JSONValue::Array* items = found->second.asArray();
    if (!items) return makeError("invalid_layout", std::string(key) + " is not an array");
    std::vector<std::string> order;
    order.reserve(items->size());
    for (const JSONValue& item : *items) {
        const std::string* identifier = item.asString();
        // One value of another type rejects the whole array, so no partial order is returned.
        if (!identifier)
            return makeError("invalid_layout", std::string(key) + " holds a value that is not a string");
        order.push_back(*identifier);
    }
    return order;
}

// An empty order becomes an empty array, which readOrder accepts, so an empty layout survives the
// round trip.
JSONValue::Array arrayOf(const std::vector<std::string>& order) {
    return JSONValue::Array(order.begin(), order.end());
}

}  // namespace

Result<TrayLayout> decodeTrayLayout(std::string_view text) {
    auto decoded = JSONValue::decode(text);
    if (!decoded) return decoded.error();
    const JSONValue::Object* object = decoded->asObject();
    if (!object) return makeError("invalid_layout", "not an object");
    // Read first, so when both keys are missing the error names visibleOrder.
    auto visible = readOrder(*object, "visibleOrder");
    if (!visible) return visible.error();
    auto overflow = readOrder(*object, "overflowOrder");
    if (!overflow) return overflow.error();
    return TrayLayout{std::move(*visible), std::move(*overflow)};
}

Result<std::string> encodeTrayLayout(const TrayLayout& layout) {
    return JSONValue::encode(JSONValue::Object{{"visibleOrder", arrayOf(layout.visibleOrder)},
                                               {"overflowOrder", arrayOf(layout.overflowOrder)}});
}

}  // namespace qvt
