/*
 * Turns the settings into their stored JSON document and back. Writing builds one object per
 * section through the toJSON overloads, nests them under the section names and encodes the result.
 * Reading parses the text, starts from a payload of defaults and hands each section present to a
 * SectionReader, which picks the conversion by the type of the target field. The first failure
 * ends the read, so a half-filled payload never reaches the caller. Both directions spell out the
 * keys separately, so a key renamed in one must be renamed in the other.
 */
#include "foundation/settings/SettingsPayload.h"

#include <cmath>
#include <string>

namespace qvt {

JSONValue::Object toJSON(const TaskbarSettings& s) {
    return {
        {"alignment", rawValue(s.alignment)},
        {"size", rawValue(s.size)},
        {"theme", rawValue(s.theme)},
        {"autoHide", s.autoHide},
        {"nonActivating", s.nonActivating},
        {"showOnAllDisplays", s.showOnAllDisplays},
        {"combineButtons", s.combineButtons},
        {"showBadges", s.showBadges},
        {"showWindowPreviews", s.showWindowPreviews},
        {"showDesktopCorner", s.showDesktopCorner},
        {"showWeatherWidget", s.showWeatherWidget},
        {"windowScope", rawValue(s.windowScope)},
        {"combineMode", rawValue(s.combineMode)},
    };
}

// Both keys must be written: readSection demands them once the section is there, so leaving one
// out here would make the next load refuse the whole document. The same holds for the hotkeys, the
// calendar and the middle click.
JSONValue::Object toJSON(const StartSettings& s) {
    return {{"showRecommended", s.showRecommended}, {"showRecent", s.showRecent}};
}

JSONValue::Object toJSON(const TraySettings& s) {
    return {{"enabled", s.enabled}, {"showOverflow", s.showOverflow}};
}

JSONValue::Object toJSON(const DockIntegrationSettings& s) {
    return {
        {"hideDockOnLaunch", s.hideDockOnLaunch},
        {"restoreDockOnQuit", s.restoreDockOnQuit},
        {"confirmRestoreDockOnQuit", s.confirmRestoreDockOnQuit},
    };
}

JSONValue::Object toJSON(const HotkeySettings& s) {
    return {
        {"openStart", s.openStart},
        {"openSearch", s.openSearch},
        {"openQuickSettings", s.openQuickSettings},
        {"openCalendar", s.openCalendar},
        {"openNotifications", s.openNotifications},
    };
}

JSONValue::Object toJSON(const CalendarSettings& s) {
    return {{"timeFormat", rawValue(s.timeFormat)}, {"showSeconds", s.showSeconds}, {"locale", s.locale}};
}

JSONValue::Object toJSON(const TrackpadMiddleClickSettings& s) {
    // Whole milliseconds are written as a JSON integer; the writer prints integral doubles without a
    // fraction. Beyond 2^53 a double cannot hold every integer, but updates keep the value in 80...600.
    return {
        {"enabled", s.enabled},
        {"gesture", rawValue(s.gesture)},
        {"maxDurationMs", s.maxDurationMs},
        {"maxMovement", s.maxMovement},
    };
}

JSONValue::Object toJSON(const TrackpadSettings& s) {
    return {{"middleClick", toJSON(s.middleClick)}};
}

// The qvt:: prefix is needed because the member toJSON hides the free overloads inside this class;
// unqualified, the call would find only the version without parameters.
JSONValue::Object SettingsPayload::toJSON() const {
    return {
        {"taskbar", qvt::toJSON(taskbar)},   {"start", qvt::toJSON(start)},
        {"tray", qvt::toJSON(tray)},         {"dock", qvt::toJSON(dock)},
        {"hotkeys", qvt::toJSON(hotkeys)},   {"calendar", qvt::toJSON(calendar)},
        {"trackpad", qvt::toJSON(trackpad)},
    };
}

Result<std::string> SettingsPayload::encode() const {
    return JSONValue::encode(toJSON());
}

// Reading the stored settings document. The rules differ per section: "taskbar", "tray", "dock" and
// "trackpad" take every key as optional, while "start", "hotkeys", "calendar" and a present
// "middleClick" require all of theirs. Any value of the wrong JSON type fails the whole document.
namespace {

// Decides what an absent or null key means: optional leaves the field at its default, required
// fails the document. A value of the wrong type fails either way.
enum class Presence { optional, required };

Error documentError(std::string message) {
    return makeError("invalid_settings", std::move(message));
}

// The overloads of convert write `out` only when they succeed, so a refused value leaves the field
// as it was.
bool convert(const JSONValue& json, bool& out) {
    if (auto b = json.asBool()) {
        out = *b;
        return true;
    }
    return false;
}

bool convert(const JSONValue& json, std::string& out) {
    if (auto* s = json.asString()) {
        out = *s;
        return true;
    }
    return false;
}

// A whole number that a signed 64-bit integer holds. "240" and "240.0" are the same JSON number.
bool convert(const JSONValue& json, std::int64_t& out) {
    auto n = json.asNumber();
    // The trunc comparison refuses fractions: 240.5 truncates to 240 and differs, while 240.0
    // passes.
    if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return false;
    // 2^63 itself is the first double outside the range.
    if (*n < -9223372036854775808.0 || *n >= 9223372036854775808.0) return false;
    // Converting a double outside the target range is undefined behaviour, so this cast must stay
    // behind the checks above. The lower bound, -2^63, is itself representable and accepted.
    out = static_cast<std::int64_t>(*n);
    return true;
}

// Any finite JSON number. A non-finite value cannot be written back, so it would make every later
// save fail; it is refused like any other value of the wrong kind.
bool convert(const JSONValue& json, double& out) {
    auto n = json.asNumber();
    if (!n || !std::isfinite(*n)) return false;
    out = *n;
    return true;
}

// A string that parseEnum does not know fails the document rather than falling back to the
// default. The constraint limits this overload to enumerations, so a field of a type with no
// conversion, such as int, does not compile.
template <typename E>
requires std::is_enum_v<E>
bool convert(const JSONValue& json, E& out) {
    auto* s = json.asString();
    if (!s) return false;
    auto parsed = parseEnum<E>(*s);
    if (!parsed) return false;
    out = *parsed;
    return true;
}

// Completes the error message after "must be", so it has to say what the convert overload for T
// accepts. The last branch stands for enumerations.
template <typename T>
std::string_view expectation() {
    if constexpr (std::is_same_v<T, bool>)
        return "a boolean";
    else if constexpr (std::is_same_v<T, std::string>)
        return "a string";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "a whole number in the 64-bit range";
    else if constexpr (std::is_same_v<T, double>)
        return "a finite number";
    else
        return "one of the known raw strings";
}

// One JSON object of the document, read key by key into a section.
class SectionReader {
public:
    SectionReader(std::string path, const JSONValue::Object& object)
        : path_(std::move(path)), object_(object) {}

    // Reads `key` into `field`. An absent or null optional key leaves the field as it is.
    template <typename T>
    Result<void> read(std::string_view key, T& field, Presence presence) {
        auto it = object_.find(std::string(key));
        // Null counts as absent even for a required key, so the message then says "is missing"
        // instead of complaining about the type.
        if (it == object_.end() || it->second.isNull()) {
            if (presence == Presence::optional) return {};
            return documentError(fieldPath(key) + " is missing");
        }
        if (!convert(it->second, field)) {
            return documentError(fieldPath(key) + " must be " + std::string(expectation<T>()) + ", found " +
                                 describe(it->second));
        }
        return {};
    }

    bool hasValue(std::string_view key) const {
        auto it = object_.find(std::string(key));
        return it != object_.end() && !it->second.isNull();
    }

private:
    std::string fieldPath(std::string_view key) const { return path_ + "." + std::string(key); }

    // Shows strings and numbers as their JSON text, so the message carries the offending value,
    // but names objects and arrays by kind alone. The literals stand in when encoding fails.
    static std::string describe(const JSONValue& value) {
        if (value.kind() == JSONValue::Kind::string) {
            auto text = value.encode();
            return text ? *text : "a string";
        }
        if (value.kind() == JSONValue::Kind::number) {
            auto text = value.encode();
            return text ? *text : "a non-finite number";
        }
        switch (value.kind()) {
            case JSONValue::Kind::boolean: return *value.asBool() ? "true" : "false";
            case JSONValue::Kind::object: return "an object";
            case JSONValue::Kind::array: return "an array";
            default: return "null";
        }
    }

    std::string path_;
    // Held by reference: the parsed document must outlive the reader.
    const JSONValue::Object& object_;
};

Result<void> readSection(SectionReader& r, TaskbarSettings& s) {
    constexpr auto opt = Presence::optional;
    QVT_TRY(r.read("alignment", s.alignment, opt));
    QVT_TRY(r.read("size", s.size, opt));
    QVT_TRY(r.read("theme", s.theme, opt));
    QVT_TRY(r.read("autoHide", s.autoHide, opt));
    QVT_TRY(r.read("nonActivating", s.nonActivating, opt));
    QVT_TRY(r.read("showOnAllDisplays", s.showOnAllDisplays, opt));
    QVT_TRY(r.read("combineButtons", s.combineButtons, opt));
    QVT_TRY(r.read("showBadges", s.showBadges, opt));
    QVT_TRY(r.read("showWindowPreviews", s.showWindowPreviews, opt));
    QVT_TRY(r.read("showDesktopCorner", s.showDesktopCorner, opt));
    QVT_TRY(r.read("showWeatherWidget", s.showWeatherWidget, opt));
    QVT_TRY(r.read("windowScope", s.windowScope, opt));
    // combineButtons must already be read here, since the fallback depends on it. With
    // {"combineButtons":true} and no mode, the mode becomes always; with neither key, the flag
    // keeps its default false and the mode becomes never. When a mode is present, the flag is not
    // adjusted to it.
    if (r.hasValue("combineMode")) {
        QVT_TRY(r.read("combineMode", s.combineMode, opt));
    } else {
        // Documents from before the combine mode existed only carry the flag.
        s.combineMode = s.combineButtons ? TaskbarCombineMode::always : TaskbarCombineMode::never;
    }
    return {};
}

// An object that is there must be complete: {"start":{}} fails with "start.showRecommended is
// missing", whereas a document without "start" keeps both defaults.
Result<void> readSection(SectionReader& r, StartSettings& s) {
    QVT_TRY(r.read("showRecommended", s.showRecommended, Presence::required));
    QVT_TRY(r.read("showRecent", s.showRecent, Presence::required));
    return {};
}

Result<void> readSection(SectionReader& r, TraySettings& s) {
    QVT_TRY(r.read("enabled", s.enabled, Presence::optional));
    QVT_TRY(r.read("showOverflow", s.showOverflow, Presence::optional));
    return {};
}

Result<void> readSection(SectionReader& r, DockIntegrationSettings& s) {
    QVT_TRY(r.read("hideDockOnLaunch", s.hideDockOnLaunch, Presence::optional));
    QVT_TRY(r.read("restoreDockOnQuit", s.restoreDockOnQuit, Presence::optional));
    QVT_TRY(r.read("confirmRestoreDockOnQuit", s.confirmRestoreDockOnQuit, Presence::optional));
    return {};
}

Result<void> readSection(SectionReader& r, HotkeySettings& s) {
    constexpr auto req = Presence::required;
    QVT_TRY(r.read("openStart", s.openStart, req));
    QVT_TRY(r.read("openSearch", s.openSearch, req));
    QVT_TRY(r.read("openQuickSettings", s.openQuickSettings, req));
    QVT_TRY(r.read("openCalendar", s.openCalendar, req));
    QVT_TRY(r.read("openNotifications", s.openNotifications, req));
    return {};
}

Result<void> readSection(SectionReader& r, CalendarSettings& s) {
    QVT_TRY(r.read("timeFormat", s.timeFormat, Presence::required));
    QVT_TRY(r.read("showSeconds", s.showSeconds, Presence::required));
    QVT_TRY(r.read("locale", s.locale, Presence::required));
    return {};
}

// The bounds in TrackpadMiddleClickSettings are not applied here, so a stored maxDurationMs of
// 5000 is kept as it is.
Result<void> readSection(SectionReader& r, TrackpadMiddleClickSettings& s) {
    constexpr auto req = Presence::required;
    QVT_TRY(r.read("enabled", s.enabled, req));
    QVT_TRY(r.read("gesture", s.gesture, req));
    QVT_TRY(r.read("maxDurationMs", s.maxDurationMs, req));
    QVT_TRY(r.read("maxMovement", s.maxMovement, req));
    // A movement this small would make the gesture impossible to perform.
    if (s.maxMovement <= 0.08) s.maxMovement = 12.0;
    return {};
}

// Reads the member `key` of `parent` into `section` when it holds a value; absent or null keeps the
// section's defaults.
template <typename Section>
Result<void> readMember(const JSONValue::Object& parent, const std::string& path, const std::string& key,
                        Section& section) {
    auto it = parent.find(key);
    if (it == parent.end() || it->second.isNull()) return {};
    auto* object = it->second.asObject();
    // A top-level section has an empty parent path and gets no leading dot: "taskbar", but
    // "trackpad.middleClick" for the nested one.
    const auto fullPath = path.empty() ? key : path + "." + key;
    if (!object) return documentError(fullPath + " must be an object");
    SectionReader reader(fullPath, *object);
    // The type of `section` selects the readSection overload. A failure partway leaves the fields
    // read so far changed, so the caller must drop the section on error, as fromJSON does.
    return readSection(reader, section);
}

// The trackpad has no fields of its own to read, just the nested object, so it goes one level down
// instead of through a SectionReader. {"trackpad":{}} is therefore valid and keeps the defaults.
Result<void> readTrackpad(const JSONValue::Object& document, TrackpadSettings& trackpad) {
    auto it = document.find("trackpad");
    if (it == document.end() || it->second.isNull()) return {};
    auto* object = it->second.asObject();
    if (!object) return documentError("trackpad must be an object");
    return readMember(*object, "trackpad", "middleClick", trackpad.middleClick);
}

}  // namespace

Result<SettingsPayload> SettingsPayload::fromJSON(const JSONValue& document) {
    auto* object = document.asObject();
    if (!object) return documentError("the settings document must be a JSON object");
    // Carries the defaults that absent sections and keys keep; the document {} yields exactly
    // these.
    SettingsPayload payload;
    // The order decides which error is reported: with both tray and calendar malformed, the
    // message is about tray.
    QVT_TRY(readMember(*object, "", "taskbar", payload.taskbar));
    QVT_TRY(readMember(*object, "", "start", payload.start));
    QVT_TRY(readMember(*object, "", "tray", payload.tray));
    QVT_TRY(readMember(*object, "", "dock", payload.dock));
    QVT_TRY(readMember(*object, "", "hotkeys", payload.hotkeys));
    QVT_TRY(readMember(*object, "", "calendar", payload.calendar));
    QVT_TRY(readTrackpad(*object, payload.trackpad));
    return payload;
}

Result<SettingsPayload> SettingsPayload::decode(std::string_view text) {
    auto document = JSONValue::decode(text);
    if (!document) return document.error();
    return fromJSON(*document);
}

}  // namespace qvt
