/*
 * Turns the saved Dock preferences into a storable value and back. Writing goes from toJSON to
 * JSON text to data in encode; reading runs the same steps backwards in decode, which hands the
 * parsed object to fromJSON. Optional fields that are empty are left out of the object and come
 * back empty, so absence survives the round trip. Reading failures are built by invalidRecord,
 * which keeps one error code for them and varies only the message.
 */
#include "services/dock/DockOverrideState.h"

#include <cmath>
#include <cstdint>

namespace qvt {

namespace {

Error invalidRecord(std::string_view why) {
    return makeError("invalid_record", "Dock override state " + std::string(why));
}

// Reads an optional member into `into`, leaving it untouched when absent; null counts as absent, as
// the platform's decoder treats it.
template <typename T, typename Get>
Result<void> readOptional(const JSONValue::Object& object, const char* key, Get get, std::optional<T>& into) {
    auto it = object.find(key);
    if (it == object.end() || it->second.isNull()) return {};
    auto value = get(it->second);
    // The message names the key, for example "Dock override state has a malformed
    // originalOrientation".
    if (!value) return invalidRecord(std::string("has a malformed ") + key);
    into = std::move(*value);
    return {};
}

std::optional<bool> boolOf(const JSONValue& v) {
    return v.asBool();
}
std::optional<double> numberOf(const JSONValue& v) {
    return v.asNumber();
}
std::optional<std::string> stringOf(const JSONValue& v) {
    if (auto* s = v.asString()) return *s;
    return std::nullopt;
}

}  // namespace

std::optional<PlistValue> DockOverrideState::originalAutohideDelayValue() const {
    if (!originalAutohideDelay) return std::nullopt;
    double delay = *originalAutohideDelay;
    // The delay is held as a double, so the type it had comes from the separate flag. The bound
    // stays just under 2^53 (about 9.007e15), where a double still holds whole numbers exactly and
    // the cast cannot overflow. With the flag set, 2.0 goes back as the integer 2, while 0.5 goes
    // back as a real.
    bool integral = std::isfinite(delay) && std::trunc(delay) == delay && std::fabs(delay) < 9.0e15;
    if (originalAutohideDelayIsInteger.value_or(false) && integral) {
        return PlistValue(static_cast<std::int64_t>(delay));
    }
    return PlistValue(delay);
}

JSONValue::Object DockOverrideState::toJSON() const {
    JSONValue::Object object{
        {"originalAutohide", originalAutohide},
        {"originalAutohideKeyWasPresent", originalAutohideKeyWasPresent},
    };
    if (originalAutohideDelay) object.emplace("originalAutohideDelay", *originalAutohideDelay);
    if (originalAutohideDelayKeyWasPresent) {
        object.emplace("originalAutohideDelayKeyWasPresent", *originalAutohideDelayKeyWasPresent);
    }
    if (originalOrientation) object.emplace("originalOrientation", *originalOrientation);
    if (originalOrientationKeyWasPresent) {
        object.emplace("originalOrientationKeyWasPresent", *originalOrientationKeyWasPresent);
    }
    // False and absent mean the same to originalAutohideDelayValue, so only true is written; a
    // flag of false reads back as absent.
    if (originalAutohideDelayIsInteger.value_or(false))
        object.emplace("originalAutohideDelayIsInteger", true);
    return object;
}

Result<DockOverrideState> DockOverrideState::fromJSON(const JSONValue::Object& object) {
    DockOverrideState state;
    auto autohide = object.find("originalAutohide");
    // asBool yields an optional, so this tests whether there is a boolean at all; a stored false
    // passes.
    if (autohide == object.end() || !autohide->second.asBool())
        return invalidRecord("has no originalAutohide");
    state.originalAutohide = *autohide->second.asBool();

    // The field is a plain bool, so an empty local is what tells a missing key from a stored
    // false.
    std::optional<bool> present;
    QVT_TRY(readOptional(object, "originalAutohideKeyWasPresent", boolOf, present));
    state.originalAutohideKeyWasPresent = present.value_or(true);
    QVT_TRY(readOptional(object, "originalAutohideDelay", numberOf, state.originalAutohideDelay));
    QVT_TRY(readOptional(object, "originalAutohideDelayKeyWasPresent", boolOf,
                         state.originalAutohideDelayKeyWasPresent));
    QVT_TRY(readOptional(object, "originalOrientation", stringOf, state.originalOrientation));
    QVT_TRY(readOptional(object, "originalOrientationKeyWasPresent", boolOf,
                         state.originalOrientationKeyWasPresent));
    QVT_TRY(
        readOptional(object, "originalAutohideDelayIsInteger", boolOf, state.originalAutohideDelayIsInteger));
    return state;
}

Result<PlistValue> DockOverrideState::encode() const {
    auto text = JSONValue::encode(toJSON());
    QVT_TRY(text);
    return PlistValue::data(PlistValue::Data(text->begin(), text->end()));
}

Result<DockOverrideState> DockOverrideState::decode(const PlistValue& stored) {
    auto* data = stored.asData();
    if (!data) return invalidRecord("is not data");
    auto object =
        JSONValue::decodeObject(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (!object) return invalidRecord("is not a JSON object");
    return fromJSON(*object);
}

}  // namespace qvt
