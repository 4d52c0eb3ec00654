/*
 * Checks that one setting can be changed by a dotted path and a JSON value. Each accepted row runs
 * the update on a payload made to differ from it, applies the row's own edit to a second copy and
 * compares the two whole payloads, so an unwanted change elsewhere also fails. The same table is
 * then compared with the list of known paths, which ties its coverage to the code. A second table
 * runs bad paths and bad values and checks which error code comes back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include "foundation/settings/SettingsPathUpdate.h"

namespace qvt {
namespace {

// A starting payload where every field differs from what the accepted rows below set, so each row
// shows its effect.
SettingsPayload startingPayload() {
    // The default combine mode is never and the default locale is "system", which are also results
    // that some rows expect. Starting from overflow and "en_US" keeps those rows from passing when
    // the update did nothing.
    SettingsPayload p;
    p.taskbar.combineMode = TaskbarCombineMode::overflow;
    p.calendar.locale = "en_US";
    return p;
}

// One accepted update. The name becomes part of the test's name, so it must be unique in the table
// and made of letters, digits or underscores.
struct AcceptCase {
    const char* name;
    const char* path;
    JSONValue value;
    // An edit rather than a full payload, so a row states just the fields that should move,
    // including a second field that moves along with the named one.
    std::function<void(SettingsPayload&)> expectedChanges;  // applied to startingPayload()
};

// GoogleTest finds this by argument lookup and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const AcceptCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsPathAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(SettingsPathAccepts, ChangesExactlyTheNamedField) {
    // The payload is passed in and a new one comes back in the result, so expected and actual are
    // built from two separate starting payloads.
    auto updated = applySettingsPathUpdate(startingPayload(), GetParam().path, GetParam().value);
    // Stops here on failure, because dereferencing the result below needs a value to be present.
    ASSERT_TRUE(updated.ok()) << updated.error().message;
    SettingsPayload expected = startingPayload();
    GetParam().expectedChanges(expected);
    // Compares every section. For "taskbar.size" this also shows that, for example, the locale is
    // still "en_US".
    EXPECT_EQ(*updated, expected);
}

using P = SettingsPayload;
using G = TrackpadMiddleClickGesture;

const AcceptCase kAccepted[] = {
    {"Alignment", "taskbar.alignment", "left", [](P& p) { p.taskbar.alignment = TaskbarAlignment::left; }},
    {"Size", "taskbar.size", "small", [](P& p) { p.taskbar.size = TaskbarSize::small; }},
    {"Theme", "taskbar.theme", "macosDock", [](P& p) { p.taskbar.theme = TaskbarTheme::macosDock; }},
    {"AutoHide", "taskbar.autoHide", true, [](P& p) { p.taskbar.autoHide = true; }},
    {"NonActivating", "taskbar.nonActivating", false, [](P& p) { p.taskbar.nonActivating = false; }},
    {"ShowOnAllDisplays", "taskbar.showOnAllDisplays", false,
     [](P& p) { p.taskbar.showOnAllDisplays = false; }},
    {"CombineButtonsOn", "taskbar.combineButtons", true,
     [](P& p) {
         // The button flag drives the mode: true moves it from overflow to always. With false, the
         // next row expects never, while the flag itself already has its default of false.
         p.taskbar.combineButtons = true;
         p.taskbar.combineMode = TaskbarCombineMode::always;
     }},
    {"CombineButtonsOffResetsOverflowMode", "taskbar.combineButtons", false,
     [](P& p) { p.taskbar.combineMode = TaskbarCombineMode::never; }},
    {"ShowBadges", "taskbar.showBadges", false, [](P& p) { p.taskbar.showBadges = false; }},
    {"ShowWindowPreviews", "taskbar.showWindowPreviews", false,
     [](P& p) { p.taskbar.showWindowPreviews = false; }},
    {"ShowDesktopCorner", "taskbar.showDesktopCorner", false,
     [](P& p) { p.taskbar.showDesktopCorner = false; }},
    {"ShowWeatherWidget", "taskbar.showWeatherWidget", true,
     [](P& p) { p.taskbar.showWeatherWidget = true; }},
    {"WindowScope", "taskbar.windowScope", "allDisplays",
     [](P& p) { p.taskbar.windowScope = TaskbarWindowScope::allDisplays; }},
    {"CombineModeAlwaysSetsButtons", "taskbar.combineMode", "always",
     [](P& p) {
         // The link also works the other way: choosing always turns the flag on. The auto row
         // expects no change to the flag, which stays false.
         p.taskbar.combineMode = TaskbarCombineMode::always;
         p.taskbar.combineButtons = true;
     }},
    {"CombineModeAuto", "taskbar.combineMode", "auto",
     [](P& p) { p.taskbar.combineMode = TaskbarCombineMode::automatic; }},
    {"ShowRecommended", "start.showRecommended", false, [](P& p) { p.start.showRecommended = false; }},
    {"ShowRecent", "start.showRecent", false, [](P& p) { p.start.showRecent = false; }},
    {"TrayShowOverflow", "tray.showOverflow", false, [](P& p) { p.tray.showOverflow = false; }},
    {"TrayEnabled", "tray.enabled", true, [](P& p) { p.tray.enabled = true; }},
    {"HideDockOnLaunch", "dock.hideDockOnLaunch", false, [](P& p) { p.dock.hideDockOnLaunch = false; }},
    {"RestoreDockOnQuit", "dock.restoreDockOnQuit", false, [](P& p) { p.dock.restoreDockOnQuit = false; }},
    {"ConfirmRestoreDockOnQuit", "dock.confirmRestoreDockOnQuit", false,
     [](P& p) { p.dock.confirmRestoreDockOnQuit = false; }},
    {"OpenStart", "hotkeys.openStart", " Cmd+Space ", [](P& p) { p.hotkeys.openStart = " Cmd+Space "; }},
    {"OpenSearchEmpty", "hotkeys.openSearch", "", [](P& p) { p.hotkeys.openSearch = ""; }},
    {"OpenQuickSettings", "hotkeys.openQuickSettings", "F12",
     [](P& p) { p.hotkeys.openQuickSettings = "F12"; }},
    {"OpenCalendar", "hotkeys.openCalendar", "F11", [](P& p) { p.hotkeys.openCalendar = "F11"; }},
    {"OpenNotifications", "hotkeys.openNotifications", "F10",
     [](P& p) { p.hotkeys.openNotifications = "F10"; }},
    {"TimeFormat", "calendar.timeFormat", "h24",
     [](P& p) { p.calendar.timeFormat = CalendarTimeFormat::h24; }},
    {"ShowSeconds", "calendar.showSeconds", true, [](P& p) { p.calendar.showSeconds = true; }},
    {"LocaleTrimmed", "calendar.locale", " \tde_DE\n", [](P& p) { p.calendar.locale = "de_DE"; }},
    {"LocaleUnicodeBlanksTrimmed", "calendar.locale", "\u00a0\u3000fr_FR\u2028",
     [](P& p) { p.calendar.locale = "fr_FR"; }},
    {"LocaleInnerBlanksKept", "calendar.locale", "zh Hant", [](P& p) { p.calendar.locale = "zh Hant"; }},
    {"LocaleBlankIsSystem", "calendar.locale", "   \n", [](P& p) { p.calendar.locale = "system"; }},
    {"LocaleEmptyIsSystem", "calendar.locale", "", [](P& p) { p.calendar.locale = "system"; }},
    {"MiddleClickEnabled", "trackpad.middleClick.enabled", true,
     [](P& p) { p.trackpad.middleClick.enabled = true; }},
    {"MiddleClickGesture", "trackpad.middleClick.gesture", "twoFingerPress",
     [](P& p) { p.trackpad.middleClick.gesture = G::twoFingerPress; }},
    {"DurationBelowRange", "trackpad.middleClick.maxDurationMs", 10,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 80; }},
    {"DurationRoundsDownToMinimum", "trackpad.middleClick.maxDurationMs", 80.4,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 80; }},
    {"DurationAboveRange", "trackpad.middleClick.maxDurationMs", 1000,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 600; }},
    {"DurationHalfRoundsAway", "trackpad.middleClick.maxDurationMs", 240.5,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 241; }},
    {"DurationRoundsDown", "trackpad.middleClick.maxDurationMs", 239.4,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 239; }},
    {"DurationNegative", "trackpad.middleClick.maxDurationMs", -3,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 80; }},
    {"DurationHugeClampsWithoutOverflow", "trackpad.middleClick.maxDurationMs", 1e300,
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 600; }},
    {"DurationInfinite", "trackpad.middleClick.maxDurationMs", -std::numeric_limits<double>::infinity(),
     [](P& p) { p.trackpad.middleClick.maxDurationMs = 80; }},
    {"MovementZero", "trackpad.middleClick.maxMovement", 0,
     [](P& p) { p.trackpad.middleClick.maxMovement = 0.1; }},
    {"MovementBelowRange", "trackpad.middleClick.maxMovement", 0.05,
     [](P& p) { p.trackpad.middleClick.maxMovement = 0.1; }},
    {"MovementAboveRange", "trackpad.middleClick.maxMovement", 25,
     [](P& p) { p.trackpad.middleClick.maxMovement = 20.0; }},
    {"MovementInRange", "trackpad.middleClick.maxMovement", 7.25,
     [](P& p) { p.trackpad.middleClick.maxMovement = 7.25; }},
};

// Uses the row name as the test suffix, so a failure reads as Rows/.../DurationNegative rather
// than as an index.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsPathAccepts, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// Three checks together: the list has 32 entries, none is repeated, and the set of paths in the
// accepted table equals it. Several rows may share a path, as the duration rows do, because the
// sets drop repeats. Adding a setting means updating the count and adding a row.
TEST(SettingsPathUpdate, EveryFieldHasExactlyOnePathAndEachIsExercised) {
    auto paths = settingsUpdatePaths();
    EXPECT_EQ(paths.size(), 32u);
    std::set<std::string_view> unique(paths.begin(), paths.end());
    EXPECT_EQ(unique.size(), paths.size());
    std::set<std::string_view> exercised;
    for (const auto& c : kAccepted) exercised.insert(c.path);
    // Set equality works both ways: it fails for a listed path with no row and for a row whose
    // path is not listed.
    EXPECT_EQ(exercised, unique);
}

TEST(SettingsPathUpdate, SettingTheValueItAlreadyHasIsAccepted) {
    // "win11" is already the default theme, so the payload comes back unchanged, and that still
    // counts as success rather than as an error.
    auto updated = applySettingsPathUpdate(SettingsPayload{}, "taskbar.theme", "win11");
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(*updated, SettingsPayload{});
}

// One refused update. The code separates a path that names no setting from a value that does not
// suit a known setting.
struct RejectCase {
    const char* name;
    const char* path;
    JSONValue value;
    const char* code;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsPathRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(SettingsPathRejects, RefusesWithTheReason) {
    // Starts from plain defaults, since a refused update gives no payload to compare.
    auto updated = applySettingsPathUpdate(SettingsPayload{}, GetParam().path, GetParam().value);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().code, GetParam().code);
}

// Infinity has a place in an ordering, so it can be clamped to a limit, as the accepted rows show.
// NaN compares false with every number, so no limit applies and it is refused.
const JSONValue kNaN = std::numeric_limits<double>::quiet_NaN();

// The first six rows fail on the path: matching is exact in case and blanks, and a section or the
// whole middleClick object cannot be set at once. The rest use known paths with unsuitable values.
// Types are not converted, so 1 and "true" are not booleans and "240" is not a number. Enums take
// their raw strings, which is why "automatic", the C++ enumerator's name, is refused where "auto"
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPathRejects,
    testing::Values(
        RejectCase{"UnknownPath", "taskbar.glass", true, "unknown_setting"},
        RejectCase{"CapitalisedPath", "Taskbar.autoHide", true, "unknown_setting"},
        RejectCase{"TrailingBlankInPath", "taskbar.autoHide ", true, "unknown_setting"},
        RejectCase{"WholeMiddleClickObject", "trackpad.middleClick", JSONValue::Object{{"enabled", true}},
                   "unknown_setting"},
        RejectCase{"WholeSection", "taskbar", JSONValue::Object{}, "unknown_setting"},
        RejectCase{"EmptyPath", "", true, "unknown_setting"},
        RejectCase{"BoolAsString", "taskbar.autoHide", "true", "invalid_value"},
        RejectCase{"BoolAsNumber", "taskbar.autoHide", 1, "invalid_value"},
        RejectCase{"BoolAsNull", "taskbar.autoHide", nullptr, "invalid_value"},
        RejectCase{"CombineButtonsAsString", "taskbar.combineButtons", "always", "invalid_value"},
        RejectCase{"CapitalisedTheme", "taskbar.theme", "Win11", "invalid_value"},
        RejectCase{"UnknownCombineMode", "taskbar.combineMode", "automatic", "invalid_value"},
        RejectCase{"EnumAsNumber", "taskbar.size", 2, "invalid_value"},
        RejectCase{"HotkeyAsNull", "hotkeys.openStart", nullptr, "invalid_value"},
        RejectCase{"HotkeyAsArray", "hotkeys.openStart", JSONValue::Array{"Cmd", "S"}, "invalid_value"},
        RejectCase{"LocaleAsBool", "calendar.locale", false, "invalid_value"},
        RejectCase{"UnknownTimeFormat", "calendar.timeFormat", "24h", "invalid_value"},
        RejectCase{"UnknownGesture", "trackpad.middleClick.gesture", "sixFingerTap", "invalid_value"},
        RejectCase{"DurationAsString", "trackpad.middleClick.maxDurationMs", "240", "invalid_value"},
        RejectCase{"DurationNaN", "trackpad.middleClick.maxDurationMs", kNaN, "invalid_value"},
        RejectCase{"MovementAsBool", "trackpad.middleClick.maxMovement", true, "invalid_value"},
        RejectCase{"MovementNaN", "trackpad.middleClick.maxMovement", kNaN, "invalid_value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt
