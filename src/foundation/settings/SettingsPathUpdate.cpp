/*
 * Applies one settings update, given as a dotted path and a JSON value, to a copy of the settings.
 * A table pairs each path with a setter, which checks the value's type, writes the field and
 * returns false if the value does not fit. Most setters are templates stamped out from member
 * pointers; the handwritten ones keep two fields in step, trim text or clamp numbers. Each setter
 * refuses before it writes anything.
 */
#include "foundation/settings/SettingsPathUpdate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>

#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {
namespace {

using Setter = bool (*)(SettingsPayload&, const JSONValue&);

// Setters are plain function pointers, which lets the whole table be constexpr.
struct UpdateRow {
    std::string_view path;
    Setter apply;
};

// The field reached through a chain of member pointers: section, then field (then sub-field).
template <auto First, auto... Rest>
auto& field(auto& object) {
    // Follows one member pointer per step and returns a reference, so setters write in place:
    // &P::trackpad, kMiddleClick, &M::enabled reaches p.trackpad.middleClick.enabled.
    if constexpr (sizeof...(Rest) == 0) {
        return object.*First;
    } else {
        return field<Rest...>(object.*First);
    }
}

template <auto... Members>
bool setBool(SettingsPayload& p, const JSONValue& value) {
    auto flag = value.asBool();
    if (!flag) return false;
    field<Members...>(p) = *flag;
    return true;
}

template <auto... Members>
bool setString(SettingsPayload& p, const JSONValue& value) {
    auto* text = value.asString();
    if (!text) return false;
    field<Members...>(p) = *text;
    return true;
}

// The enumeration is deduced from the field's own type, so a row cannot pair a field with the
// wrong set of raw values.
template <auto... Members>
bool setEnum(SettingsPayload& p, const JSONValue& value) {
    using E = std::remove_reference_t<decltype(field<Members...>(p))>;
    auto* text = value.asString();
    if (!text) return false;
    auto parsed = parseEnum<E>(*text);
    if (!parsed) return false;
    field<Members...>(p) = *parsed;
    return true;
}

// Keeps combineMode in step with the flag: true gives always, false gives never, even if the mode
// was overflow or automatic before.
bool setCombineButtons(SettingsPayload& p, const JSONValue& value) {
    auto flag = value.asBool();
    if (!flag) return false;
    p.taskbar.combineButtons = *flag;
    p.taskbar.combineMode = *flag ? TaskbarCombineMode::always : TaskbarCombineMode::never;
    return true;
}

// The reverse of setCombineButtons: the flag is true for always alone, so "auto" sets it to false.
// It is derived after setEnum has stored the new mode.
bool setCombineMode(SettingsPayload& p, const JSONValue& value) {
    if (!setEnum<&SettingsPayload::taskbar, &TaskbarSettings::combineMode>(p, value)) return false;
    p.taskbar.combineButtons = p.taskbar.combineMode == TaskbarCombineMode::always;
    return true;
}

bool setLocale(SettingsPayload& p, const JSONValue& value) {
    auto* text = value.asString();
    if (!text) return false;
    auto trimmed = trimWhitespaceAndNewlines(*text);
    // Blank text means the system locale: "  " is stored as "system", while " en_US " becomes
    // "en_US".
    p.calendar.locale = trimmed.empty() ? "system" : std::move(trimmed);
    return true;
}

bool setMiddleClickMaxDuration(SettingsPayload& p, const JSONValue& value) {
    auto number = value.asNumber();
    // NaN has to be refused here, since std::clamp would let it through and converting it to an
    // integer is undefined. Infinities are accepted and end up at a bound.
    if (!number || std::isnan(*number)) return false;
    // Clamping before rounding keeps any number, however large, inside the 64-bit range; with whole
    // bounds the result is the same as rounding first.
    using S = TrackpadMiddleClickSettings;
    double bounded = std::clamp(*number, double(S::kMinDurationMs), double(S::kMaxDurationMs));
    p.trackpad.middleClick.maxDurationMs = static_cast<std::int64_t>(std::round(bounded));
    return true;
}

bool setMiddleClickMaxMovement(SettingsPayload& p, const JSONValue& value) {
    auto number = value.asNumber();
    if (!number || std::isnan(*number)) return false;
    using S = TrackpadMiddleClickSettings;
    // Out-of-range numbers are pulled to the nearest bound rather than refused, and fractions are
    // kept, unlike the duration.
    p.trackpad.middleClick.maxMovement = std::clamp(*number, S::kMinMovement, S::kMaxMovement);
    return true;
}

using P = SettingsPayload;
using T = TaskbarSettings;
using M = TrackpadMiddleClickSettings;
// Names the middle step so that the trackpad rows can pass three member pointers.
constexpr auto kMiddleClick = &TrackpadSettings::middleClick;

// The size must equal the number of rows: with too few rows, the rest would have an empty path and
// a null setter, which an update with an empty path would then call.
constexpr std::array<UpdateRow, 32> kRows{{
    {"taskbar.alignment", setEnum<&P::taskbar, &T::alignment>},
    {"taskbar.size", setEnum<&P::taskbar, &T::size>},
    {"taskbar.theme", setEnum<&P::taskbar, &T::theme>},
    {"taskbar.autoHide", setBool<&P::taskbar, &T::autoHide>},
    {"taskbar.nonActivating", setBool<&P::taskbar, &T::nonActivating>},
    {"taskbar.showOnAllDisplays", setBool<&P::taskbar, &T::showOnAllDisplays>},
    {"taskbar.combineButtons", setCombineButtons},
    {"taskbar.showBadges", setBool<&P::taskbar, &T::showBadges>},
    {"taskbar.showWindowPreviews", setBool<&P::taskbar, &T::showWindowPreviews>},
    {"taskbar.showDesktopCorner", setBool<&P::taskbar, &T::showDesktopCorner>},
    {"taskbar.showWeatherWidget", setBool<&P::taskbar, &T::showWeatherWidget>},
    {"taskbar.windowScope", setEnum<&P::taskbar, &T::windowScope>},
    {"taskbar.combineMode", setCombineMode},
    {"start.showRecommended", setBool<&P::start, &StartSettings::showRecommended>},
    {"start.showRecent", setBool<&P::start, &StartSettings::showRecent>},
    {"tray.showOverflow", setBool<&P::tray, &TraySettings::showOverflow>},
    {"tray.enabled", setBool<&P::tray, &TraySettings::enabled>},
    {"dock.hideDockOnLaunch", setBool<&P::dock, &DockIntegrationSettings::hideDockOnLaunch>},
    {"dock.restoreDockOnQuit", setBool<&P::dock, &DockIntegrationSettings::restoreDockOnQuit>},
    {"dock.confirmRestoreDockOnQuit", setBool<&P::dock, &DockIntegrationSettings::confirmRestoreDockOnQuit>},
    {"hotkeys.openStart", setString<&P::hotkeys, &HotkeySettings::openStart>},
    {"hotkeys.openSearch", setString<&P::hotkeys, &HotkeySettings::openSearch>},
    {"hotkeys.openQuickSettings", setString<&P::hotkeys, &HotkeySettings::openQuickSettings>},
    {"hotkeys.openCalendar", setString<&P::hotkeys, &HotkeySettings::openCalendar>},
    {"hotkeys.openNotifications", setString<&P::hotkeys, &HotkeySettings::openNotifications>},
    {"calendar.timeFormat", setEnum<&P::calendar, &CalendarSettings::timeFormat>},
    {"calendar.showSeconds", setBool<&P::calendar, &CalendarSettings::showSeconds>},
    {"calendar.locale", setLocale},
    {"trackpad.middleClick.enabled", setBool<&P::trackpad, kMiddleClick, &M::enabled>},
    {"trackpad.middleClick.gesture", setEnum<&P::trackpad, kMiddleClick, &M::gesture>},
    {"trackpad.middleClick.maxDurationMs", setMiddleClickMaxDuration},
    {"trackpad.middleClick.maxMovement", setMiddleClickMaxMovement},
}};

}  // namespace

// The payload is taken by value, so a failed update leaves the caller's settings as they were.
// Paths match exactly: "theme" gives unknown_setting, while "taskbar.theme" with "Win11" gives
// invalid_value.
Result<SettingsPayload> applySettingsPathUpdate(SettingsPayload payload, std::string_view path,
                                                const JSONValue& value) {
    auto row = std::find_if(kRows.begin(), kRows.end(), [&](const UpdateRow& r) { return r.path == path; });
    if (row == kRows.end()) {
        return makeError("unknown_setting", "No setting has the path \"" + std::string(path) + "\"");
    }
    if (!row->apply(payload, value)) {
        return makeError("invalid_value",
                         "The setting \"" + std::string(path) + "\" does not take this value");
    }
    return payload;
}

// Lists the paths in table order. The views point at string literals, so they stay valid for the
// life of the program.
std::vector<std::string_view> settingsUpdatePaths() {
    std::vector<std::string_view> paths;
    for (const auto& row : kRows) paths.push_back(row.path);
    return paths;
}

}  // namespace qvt
