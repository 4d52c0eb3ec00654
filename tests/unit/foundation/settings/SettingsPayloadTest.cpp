/*
 * Fixes how the settings payload is stored as JSON: its defaults, the raw strings of its enums,
 * and what decoding and encoding accept and produce. Decoding starts from defaults and lays the
 * stored values over them, so the accepted cases describe just their differences from a default
 * payload, while one bad value fails the whole document. Encoding goes the other way, writing
 * every key in compact form, and the round-trip test joins the two. Decoding also proves looser
 * about number ranges than an update by path, so stored values outside those ranges survive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/settings/SettingsPayload.h"

namespace qvt {
namespace {

// Reads a file from the settings folder of the test data. Binary mode keeps its bytes as they are
// on every platform. A file that cannot be opened gives an empty string, not an error, so the
// caller first notices it when decoding fails.
std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(QVT_TEST_DATA) + "/settings/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// These values are also what a missing or null optional key turns into on decode, so changing a
// default changes how existing sparse documents are read.
TEST(SettingsPayload, DefaultsAreTheBuiltInChoices) {
    const SettingsPayload d;
    EXPECT_EQ(d.taskbar.alignment, TaskbarAlignment::center);
    EXPECT_EQ(d.taskbar.size, TaskbarSize::medium);
    EXPECT_EQ(d.taskbar.theme, TaskbarTheme::win11);
    EXPECT_FALSE(d.taskbar.autoHide);
    EXPECT_TRUE(d.taskbar.nonActivating);
    EXPECT_TRUE(d.taskbar.showOnAllDisplays);
    // Goes with the combine mode never below: false and never are the matching pair, just as true
    // and always are.
    EXPECT_FALSE(d.taskbar.combineButtons);
    EXPECT_TRUE(d.taskbar.showBadges);
    EXPECT_TRUE(d.taskbar.showWindowPreviews);
    EXPECT_TRUE(d.taskbar.showDesktopCorner);
    EXPECT_FALSE(d.taskbar.showWeatherWidget);
    EXPECT_EQ(d.taskbar.windowScope, TaskbarWindowScope::perDisplay);
    EXPECT_EQ(d.taskbar.combineMode, TaskbarCombineMode::never);
    EXPECT_TRUE(d.start.showRecommended);
    EXPECT_TRUE(d.start.showRecent);
    EXPECT_FALSE(d.tray.enabled);
    EXPECT_TRUE(d.tray.showOverflow);
    EXPECT_TRUE(d.dock.hideDockOnLaunch);
    EXPECT_TRUE(d.dock.restoreDockOnQuit);
    EXPECT_TRUE(d.dock.confirmRestoreDockOnQuit);
    EXPECT_EQ(d.hotkeys.openStart, "Ctrl+Alt+Cmd+S");
    EXPECT_EQ(d.hotkeys.openSearch, "Ctrl+Alt+Cmd+F");
    EXPECT_EQ(d.hotkeys.openQuickSettings, "Ctrl+Alt+Cmd+Q");
    EXPECT_EQ(d.hotkeys.openCalendar, "Ctrl+Alt+Cmd+C");
    EXPECT_EQ(d.hotkeys.openNotifications, "Ctrl+Alt+Cmd+N");
    EXPECT_EQ(d.calendar.timeFormat, CalendarTimeFormat::system);
    EXPECT_FALSE(d.calendar.showSeconds);
    EXPECT_EQ(d.calendar.locale, "system");
    EXPECT_FALSE(d.trackpad.middleClick.enabled);
    EXPECT_EQ(d.trackpad.middleClick.gesture, TrackpadMiddleClickGesture::threeFingerTap);
    EXPECT_EQ(d.trackpad.middleClick.maxDurationMs, 240);
    // This is also the value that stands in for a stored movement at or below 0.08.
    EXPECT_EQ(d.trackpad.middleClick.maxMovement, 12.0);
}

// Collects the raw strings of an enum in the order that allCases gives them, so one comparison
// covers spelling, order and completeness.
template <typename E>
std::vector<std::string_view> rawValues() {
    std::vector<std::string_view> raw;
    for (E value : allCases<E>()) raw.push_back(rawValue(value));
    return raw;
}

TEST(SettingsEnums, RawValuesInDeclarationOrder) {
    using V = std::vector<std::string_view>;
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(rawValues<TaskbarAlignment>(), (V{"center", "left"}));
    EXPECT_EQ(rawValues<TaskbarSize>(), (V{"small", "medium", "large"}));
    EXPECT_EQ(rawValues<TaskbarTheme>(),
              (V{"win11", "islandDock", "macosDock", "retro", "productivityDock"}));
    EXPECT_EQ(rawValues<TaskbarWindowScope>(), (V{"perDisplay", "allDisplays"}));
    // The third enumerator is named automatic in C++, since auto is a keyword, but its stored text
    // is "auto".
    EXPECT_EQ(rawValues<TaskbarCombineMode>(), (V{"never", "overflow", "auto", "always"}));
    EXPECT_EQ(rawValues<CalendarTimeFormat>(), (V{"system", "h12", "h24"}));
    EXPECT_EQ(rawValues<TrackpadMiddleClickGesture>(),
              (V{"twoFingerTap", "threeFingerTap", "fourFingerTap", "fiveFingerTap", "twoFingerPress",
                 "threeFingerPress", "fourFingerPress", "fiveFingerPress"}));
}

TEST(SettingsEnums, ParseMatchesRawValuesExactly) {
    // Walks every gesture through text and back, so two gestures sharing a raw string would fail
    // here.
    for (auto gesture : allCases<TrackpadMiddleClickGesture>()) {
        EXPECT_EQ(parseEnum<TrackpadMiddleClickGesture>(rawValue(gesture)), gesture);
    }
    EXPECT_EQ(parseEnum<TaskbarCombineMode>("auto"), TaskbarCombineMode::automatic);
    // Differences in case or outer blanks are enough to refuse a value. Nothing is trimmed or
    // folded before the comparison.
    for (const char* raw : {"Win11", "win11 ", " win11", "WIN11", "", "automatic"}) {
        EXPECT_FALSE(parseEnum<TaskbarTheme>(raw).has_value()) << raw;
    }
    // The enumerator's C++ name is not a second spelling of "auto".
    EXPECT_FALSE(parseEnum<TaskbarCombineMode>("automatic").has_value());
}

// One document that must decode. A null expectedChanges means that the result is exactly the
// defaults.
struct DecodeCase {
    const char* name;
    const char* text;
    std::function<void(SettingsPayload&)> expectedChanges;  // applied to the defaults
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDecodeAccepts : public testing::TestWithParam<DecodeCase> {};

// The document is decoded in full and compared with a default payload that has the row's edits
// applied, so a key that leaks into another field is caught as well.
TEST_P(SettingsDecodeAccepts, GivesDefaultsWithTheStoredValues) {
    auto decoded = SettingsPayload::decode(GetParam().text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    SettingsPayload expected;
    // The test is needed because calling an empty std::function throws.
    if (GetParam().expectedChanges) GetParam().expectedChanges(expected);
    EXPECT_EQ(*decoded, expected);
}

// These rows show which keys may be left out. A whole section may be absent or null, and so may
// single keys of taskbar, tray and dock. Unknown keys are skipped at the top level, in a section
// and in middleClick. Stored values are mostly taken as they are, with two exceptions: a missing
// combine mode is derived from the button flag, and a tiny movement is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDecodeAccepts,
    testing::Values(
        DecodeCase{"EmptyObject", "{}", nullptr},
        DecodeCase{"AllSectionsNull",
                   R"({"taskbar":null,"start":null,"tray":null,"dock":null,"hotkeys":null,"calendar":null,)"
                   R"("trackpad":null})",
                   nullptr},
        DecodeCase{"CombineButtonsAloneGivesAlways", R"({"taskbar":{"combineButtons":true}})",
                   [](SettingsPayload& p) {
                       // The document has the flag but no mode, so the mode is derived: true gives
                       // always. With neither key present, as in the empty object, it stays at
                       // never.
                       p.taskbar.combineButtons = true;
                       p.taskbar.combineMode = TaskbarCombineMode::always;
                   }},
        DecodeCase{"NullCombineModeIsDerived", R"({"taskbar":{"combineButtons":true,"combineMode":null}})",
                   [](SettingsPayload& p) {
                       // A null mode counts as absent, so it is derived from the flag instead of
                       // taking the plain default of never.
                       p.taskbar.combineButtons = true;
                       p.taskbar.combineMode = TaskbarCombineMode::always;
                   }},
        DecodeCase{"DisagreeingCombineKeysKeptAsStored",
                   R"({"taskbar":{"combineButtons":true,"combineMode":"never"}})",
                   [](SettingsPayload& p) { p.taskbar.combineButtons = true; }},
        DecodeCase{"CombineModeAuto", R"({"taskbar":{"combineMode":"auto"}})",
                   [](SettingsPayload& p) { p.taskbar.combineMode = TaskbarCombineMode::automatic; }},
        DecodeCase{"TaskbarNullKeysTakeDefaults",
                   R"({"taskbar":{"theme":null,"autoHide":null,"size":"small"}})",
                   [](SettingsPayload& p) { p.taskbar.size = TaskbarSize::small; }},
        DecodeCase{"TrayKeysAreOptional", R"({"tray":{"enabled":true}})",
                   [](SettingsPayload& p) { p.tray.enabled = true; }},
        DecodeCase{"DockKeysAreOptional", R"({"dock":{"confirmRestoreDockOnQuit":false}})",
                   [](SettingsPayload& p) { p.dock.confirmRestoreDockOnQuit = false; }},
        DecodeCase{
            "EmptyHotkeysAccepted",
            R"({"hotkeys":{"openStart":"","openSearch":"F","openQuickSettings":"Q","openCalendar":"C",)"
            R"("openNotifications":"N"}})",
            [](SettingsPayload& p) {
                // Filled by position: openStart, openSearch, openQuickSettings, openCalendar,
                // openNotifications. Reordering the struct's fields would silently shift these
                // strings.
                p.hotkeys = {"", "F", "Q", "C", "N"};
            }},
        DecodeCase{"LocaleNotTrimmed",
                   R"({"calendar":{"timeFormat":"h12","showSeconds":true,"locale":" en_GB "}})",
                   [](SettingsPayload& p) {
                       // The blanks around "en_GB" survive because trimming belongs to the update
                       // by path. Decoding keeps the stored text.
                       p.calendar = {CalendarTimeFormat::h12, true, " en_GB "};
                   }},
        DecodeCase{"EmptyTrackpadGivesDefaultMiddleClick", R"({"trackpad":{}})", nullptr},
        DecodeCase{"NullMiddleClickGivesDefaults", R"({"trackpad":{"middleClick":null}})", nullptr},
        DecodeCase{
            "TinyMovementBecomesDefault",
            R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"twoFingerTap","maxDurationMs":300,)"
            R"("maxMovement":0.05}}})",
            [](SettingsPayload& p) {
                // 0.05 is not above the threshold of 0.08, so it becomes the default 12.0. An
                // update by path treats the same number differently and raises it to 0.1. The next
                // two rows mark the edge: 0.08 is replaced and 0.081 is kept.
                p.trackpad.middleClick = {true, TrackpadMiddleClickGesture::twoFingerTap, 300, 12.0};
            }},
        DecodeCase{
            "MovementAtThresholdBecomesDefault",
            R"({"trackpad":{"middleClick":{"enabled":false,"gesture":"threeFingerTap","maxDurationMs":240,)"
            R"("maxMovement":0.08}}})",
            nullptr},
        DecodeCase{
            "MovementJustAboveThresholdKept",
            R"({"trackpad":{"middleClick":{"enabled":false,"gesture":"threeFingerTap","maxDurationMs":240,)"
            R"("maxMovement":0.081}}})",
            [](SettingsPayload& p) { p.trackpad.middleClick.maxMovement = 0.081; }},
        DecodeCase{
            "LargeMovementNotClampedOnDecode",
            R"({"trackpad":{"middleClick":{"enabled":false,"gesture":"threeFingerTap","maxDurationMs":5,)"
            R"("maxMovement":50}}})",
            [](SettingsPayload& p) {
                // 5 lies below the minimum of 80 that an update by path enforces, and the movement
                // of 50 lies above its maximum of 20. Both are kept, because decoding applies no
                // upper limit to movement and no range to the duration.
                p.trackpad.middleClick.maxDurationMs = 5;
                p.trackpad.middleClick.maxMovement = 50;
            }},
        DecodeCase{
            "IntegralDurationWrittenWithFraction",
            R"({"trackpad":{"middleClick":{"enabled":false,"gesture":"threeFingerTap","maxDurationMs":2.5e2,)"
            R"("maxMovement":12}}})",
            [](SettingsPayload& p) { p.trackpad.middleClick.maxDurationMs = 250; }},
        DecodeCase{"ExtraKeysIgnoredAtEveryLevel",
                   R"({"version":3,"taskbar":{"glass":true,"theme":"retro"},)"
                   R"("trackpad":{"scroll":{},"middleClick":{"enabled":true,"gesture":"fiveFingerPress",)"
                   R"("maxDurationMs":100,"maxMovement":3,"haptics":"strong"}}})",
                   [](SettingsPayload& p) {
                       // Just the known keys have an effect. "version", "glass", "scroll" and
                       // "haptics" are passed over without failing the document.
                       p.taskbar.theme = TaskbarTheme::retro;
                       p.trackpad.middleClick = {true, TrackpadMiddleClickGesture::fiveFingerPress, 100, 3.0};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// One document that must fail. An empty messagePart accepts any message, since an empty string is
// found at position 0 of every text, and the two broken JSON texts use this.
struct RejectCase {
    const char* name;
    const char* text;
    const char* messagePart;  // the readable description names the offending key
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDecodeRejects : public testing::TestWithParam<RejectCase> {};

// A single bad field refuses the document as a whole, so a caller does not get a payload with some
// fields read and others left at defaults. The message must contain the dotted path of the field,
// which is what makes a logged failure useful.
TEST_P(SettingsDecodeRejects, FailsTheWholeDocumentWithAReadableReason) {
    auto decoded = SettingsPayload::decode(GetParam().text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().message.find(GetParam().messagePart), std::string::npos)
        << decoded.error().message;
}

// Once present, start, hotkeys, calendar and middleClick need all the keys that these rows leave
// out, and null does not satisfy a required key. Unknown enum text is an error, not a fallback to
// the default. Durations must be whole: 240.5 fails here although an update by path rounds it to
// 241. 9223372036854775808 is 2 to the power 63, one more than a signed 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDecodeRejects,
    testing::Values(
        RejectCase{"NotAnObject", "[]", "object"}, RejectCase{"MalformedText", R"({"taskbar":)", ""},
        RejectCase{"TruncatedText", R"({"taskbar":{"theme":"retro"})", ""},
        RejectCase{"CapitalisedTheme", R"({"taskbar":{"theme":"Win11"}})", "taskbar.theme"},
        RejectCase{"ThemeFromANewerVersion", R"({"taskbar":{"theme":"glassDock"}})", "taskbar.theme"},
        RejectCase{"BoolAsNumber", R"({"taskbar":{"autoHide":1}})", "taskbar.autoHide"},
        RejectCase{"BoolAsString", R"({"tray":{"enabled":"true"}})", "tray.enabled"},
        RejectCase{"SectionNotAnObject", R"({"dock":true})", "dock"},
        RejectCase{"StartMissingRequiredKey", R"({"start":{"showRecent":false}})", "start.showRecommended"},
        RejectCase{"StartNullRequiredKey", R"({"start":{"showRecommended":null,"showRecent":true}})",
                   "start.showRecommended"},
        RejectCase{
            "HotkeysMissingKey",
            R"({"hotkeys":{"openStart":"S","openSearch":"F","openQuickSettings":"Q","openCalendar":"C"}})",
            "hotkeys.openNotifications"},
        RejectCase{"HotkeyNotAString",
                   R"({"hotkeys":{"openStart":5,"openSearch":"F","openQuickSettings":"Q","openCalendar":"C",)"
                   R"("openNotifications":"N"}})",
                   "hotkeys.openStart"},
        RejectCase{"CalendarMissingLocale", R"({"calendar":{"timeFormat":"h24","showSeconds":true}})",
                   "calendar.locale"},
        RejectCase{"CalendarUnknownFormat",
                   R"({"calendar":{"timeFormat":"24h","showSeconds":true,"locale":"x"}})",
                   "calendar.timeFormat"},
        RejectCase{"TrackpadNotAnObject", R"({"trackpad":[]})", "trackpad"},
        RejectCase{
            "MiddleClickMissingKey",
            R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"twoFingerTap","maxDurationMs":240}}})",
            "trackpad.middleClick.maxMovement"},
        RejectCase{
            "FractionalDuration",
            R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"twoFingerTap","maxDurationMs":240.5,)"
            R"("maxMovement":12}}})",
            "trackpad.middleClick.maxDurationMs"},
        RejectCase{"DurationBeyond64Bits",
                   R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"twoFingerTap",)"
                   R"("maxDurationMs":9223372036854775808,"maxMovement":12}}})",
                   "trackpad.middleClick.maxDurationMs"},
        RejectCase{
            "DurationAsString",
            R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"twoFingerTap","maxDurationMs":"240",)"
            R"("maxMovement":12}}})",
            "trackpad.middleClick.maxDurationMs"},
        RejectCase{
            "UnknownGesture",
            R"({"trackpad":{"middleClick":{"enabled":true,"gesture":"sixFingerTap","maxDurationMs":240,)"
            R"("maxMovement":12}}})",
            "trackpad.middleClick.gesture"}),
    [](const auto& info) { return std::string(info.param.name); });

// JSON has no way to write infinity, so the value is built as a tree and passed to fromJSON,
// bypassing the text parser.
TEST(SettingsPayload, RejectsANonFiniteMovementThatCouldNeverBeSavedAgain) {
    JSONValue::Object middleClick{{"enabled", true},
                                  {"gesture", "twoFingerTap"},
                                  {"maxDurationMs", 240},
                                  {"maxMovement", std::numeric_limits<double>::infinity()}};
    JSONValue document(JSONValue::Object{{"trackpad", JSONValue::Object{{"middleClick", middleClick}}}});
    EXPECT_FALSE(SettingsPayload::fromJSON(document).ok());
}

// Encodes a default payload, which shows that keys are written even when they hold their default
// value.
TEST(SettingsPayload, EncodingWritesEveryKeyOfEverySection) {
    auto text = SettingsPayload{}.encode();
    ASSERT_TRUE(text.ok());
    // Parses with the plain JSON reader instead of SettingsPayload::decode, which would fill in a
    // missing key and hide the omission.
    auto json = JSONValue::decode(*text);
    ASSERT_TRUE(json.ok());
    // The keys of each section are listed alphabetically because they are compared, in order, with
    // what iterating the decoded object gives.
    const std::map<std::string, std::vector<std::string>> expectedKeys{
        {"taskbar",
         {"alignment", "autoHide", "combineButtons", "combineMode", "nonActivating", "showBadges",
          "showDesktopCorner", "showOnAllDisplays", "showWeatherWidget", "showWindowPreviews", "size",
          "theme", "windowScope"}},
        {"start", {"showRecent", "showRecommended"}},
        {"tray", {"enabled", "showOverflow"}},
        {"dock", {"confirmRestoreDockOnQuit", "hideDockOnLaunch", "restoreDockOnQuit"}},
        {"hotkeys", {"openCalendar", "openNotifications", "openQuickSettings", "openSearch", "openStart"}},
        {"calendar", {"locale", "showSeconds", "timeFormat"}},
        {"trackpad", {"middleClick"}},
    };
    // The loop below looks up expected sections, so this count is what catches an extra one.
    ASSERT_EQ(json->asObject()->size(), expectedKeys.size());
    for (const auto& [section, keys] : expectedKeys) {
        // A missing section and one that is not an object both end up as nullptr, which the next
        // line reports by section name.
        const auto* object = json->find(section) ? json->find(section)->asObject() : nullptr;
        ASSERT_NE(object, nullptr) << section;
        std::vector<std::string> actual;
        for (const auto& [key, _] : *object) actual.push_back(key);
        EXPECT_EQ(actual, keys) << section;
    }
    // The loop stops at the single trackpad key, so the nested object is checked here: enabled,
    // gesture, maxDurationMs and maxMovement.
    const auto& middleClick = *json->find("trackpad")->find("middleClick");
    EXPECT_EQ(middleClick.asObject()->size(), 4u);
}

TEST(SettingsPayload, EncodingIsCompactWithWholeMillisecondsAndRawStrings) {
    SettingsPayload payload;
    payload.taskbar.combineMode = TaskbarCombineMode::automatic;
    auto text = payload.encode();
    ASSERT_TRUE(text.ok());
    // No string in this payload contains a blank, so any space found would come from formatting.
    EXPECT_EQ(text->find(' '), std::string::npos);
    EXPECT_EQ(text->find('\n'), std::string::npos);
    // The comma is part of the match: it must follow 240 directly, so 240.0 would fail.
    EXPECT_NE(text->find(R"("maxDurationMs":240,)"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("combineMode":"auto")"), std::string::npos) << *text;
}

TEST(SettingsPayload, MillisecondsStayAJSONIntegerWhateverTheirSize) {
    // Decoding does not bound the duration, so a stored round value comes back on the next save.
    SettingsPayload payload;
    // A round number like this is one that a shortest-form floating-point writer may print as
    // 1e+05. The match below demands plain digits.
    payload.trackpad.middleClick.maxDurationMs = 100000;
    auto text = payload.encode();
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find(R"("maxDurationMs":100000,)"), std::string::npos) << *text;
}

// Runs the defaults and a changed payload through text and back. The changed one uses values that
// decoding must leave alone.
TEST(SettingsPayload, EncodeThenDecodeGivesThePayloadBack) {
    SettingsPayload changed;
    changed.taskbar.theme = TaskbarTheme::productivityDock;
    // The button flag is still false here. Both keys are written, so the stored mode is used and
    // none is derived from the flag.
    changed.taskbar.combineMode = TaskbarCombineMode::overflow;
    changed.hotkeys.openSearch = "";
    changed.calendar.locale = "ja_JP";
    // 0.1 is just above the 0.08 threshold. A movement at or below it would come back as 12.0 and
    // break the round trip.
    changed.trackpad.middleClick = {true, TrackpadMiddleClickGesture::fiveFingerPress, 600, 0.1};
    for (const auto& payload : {SettingsPayload{}, changed}) {
        auto text = payload.encode();
        ASSERT_TRUE(text.ok());
        auto decoded = SettingsPayload::decode(*text);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        EXPECT_EQ(*decoded, payload);
    }
}

// Uses a document from the test data to check values from all seven sections in one decode. The
// store tests read the same file, so a change to it affects both.
TEST(SettingsPayload, DecodesARealisticStoredDocument) {
    auto decoded = SettingsPayload::decode(readFixture("stored-document.json"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    const auto& p = *decoded;
    EXPECT_EQ(p.taskbar.alignment, TaskbarAlignment::left);
    EXPECT_EQ(p.taskbar.theme, TaskbarTheme::islandDock);
    EXPECT_EQ(p.taskbar.combineMode, TaskbarCombineMode::overflow);
    EXPECT_EQ(p.taskbar.windowScope, TaskbarWindowScope::allDisplays);
    EXPECT_FALSE(p.start.showRecommended);
    EXPECT_TRUE(p.tray.enabled);
    EXPECT_FALSE(p.dock.hideDockOnLaunch);
    EXPECT_EQ(p.hotkeys.openStart, "Cmd+Space");
    EXPECT_EQ(p.hotkeys.openSearch, "");
    EXPECT_EQ(p.calendar.locale, "de_CH");
    // Compares the four fields as one value, again in parentheses because of the commas.
    EXPECT_EQ(p.trackpad.middleClick,
              (TrackpadMiddleClickSettings{true, TrackpadMiddleClickGesture::fourFingerPress, 320, 7.5}));
}

}  // namespace
}  // namespace qvt
