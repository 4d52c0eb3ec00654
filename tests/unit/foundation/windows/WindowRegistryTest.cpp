/*
 * Holds the window identifiers and the table of window specs to a hand-written copy, kRows. One
 * group of tests converts cases to raw strings or JSON and back; the other looks up specs in a
 * registry and compares them field by field. A row's position matters as well as its content,
 * because the first test walks kRows and kAllWindowCases side by side, so a new case needs its row
 * at the same index.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/windows/WindowRegistry.h"

namespace qvt {
namespace {

// Expected values for one case. The route has no field because the registry test builds it from
// raw: "tray" gives "#/tray".
struct Row {
    WindowCase windowCase;
    const char* raw;
    double width;
    double height;
    WindowLevel level;
};

// The published table: other components rely on these levels' order (popups above the taskbar,
// notifications just under it, settings an ordinary window).
const Row kRows[] = {
    {WindowCase::taskbar, "taskbar", 1200, 48, 27},
    {WindowCase::taskbarAppWindows, "taskbarAppWindows", 360, 320, 28},
    {WindowCase::taskbarOverflow, "taskbarOverflow", 280, 328, 28},
    {WindowCase::start, "start", 680, 720, 3},
    {WindowCase::search, "search", 750, 550, 3},
    {WindowCase::calendar, "calendar", 750, 450, 3},
    {WindowCase::quickSettings, "quickSettings", 420, 720, 3},
    {WindowCase::language, "language", 320, 240, 3},
    {WindowCase::tray, "tray", 160, 160, 27},
    {WindowCase::notifications, "notifications", 380, 720, 26},
    {WindowCase::securityDialog, "securityDialog", 520, 720, 3},
    {WindowCase::settings, "settings", 1120, 740, 0},
};

TEST(WindowCase, RawValuesConvertBothWaysInOrdinalOrder) {
    // Stops the test on a mismatch, since the loop indexes kAllWindowCases by positions of kRows
    // and could run past its end.
    ASSERT_EQ(std::size(kRows), kAllWindowCases.size());
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i].raw);
        EXPECT_EQ(kAllWindowCases[i], kRows[i].windowCase);
        EXPECT_EQ(rawValue(kRows[i].windowCase), kRows[i].raw);
        EXPECT_EQ(windowCaseFromRawValue(kRows[i].raw), kRows[i].windowCase);
    }
}

TEST(WindowCase, OnlyExactRawValuesConvert) {
    // Near misses of real raw values: wrong letter case, a space before or after, a trailing
    // newline and the route form. The empty text must not match either.
    for (const char* text :
         {"quicksettings", "Taskbar", "", " taskbar", "taskbar ", "settings\n", "#/start"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(windowCaseFromRawValue(text), std::nullopt);
    }
    // An embedded NUL must not let a prefix match.
    EXPECT_EQ(windowCaseFromRawValue(std::string_view("tray\0x", 6)), std::nullopt);
}

TEST(WindowCase, TravelsInJSONAsItsRawValue) {
    EXPECT_EQ(JSONValue(JSONValue::Object{{"window", toJSON(WindowCase::securityDialog)}}).encode().value(),
              R"({"window":"securityDialog"})");
    for (WindowCase windowCase : kAllWindowCases) {
        auto decoded = windowCaseFromJSON(toJSON(windowCase));
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(*decoded, windowCase);
    }
    // The first value is a string in the wrong letter case, the others are not strings; both kinds
    // must give the same error code.
    for (const JSONValue& bad : {JSONValue("Settings"), JSONValue(3), JSONValue(nullptr), JSONValue(true)}) {
        auto decoded = windowCaseFromJSON(bad);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, "invalid_value");
    }
}

TEST(WindowRegistry, FullTableHasOneRowPerCaseAsPublished) {
    const WindowRegistry registry;
    ASSERT_EQ(registry.specs().size(), kAllWindowCases.size());
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.raw);
        auto it = registry.specs().find(row.windowCase);
        ASSERT_NE(it, registry.specs().end());
        const WindowSpec& spec = it->second;
        EXPECT_EQ(spec.id, row.windowCase);
        EXPECT_EQ(spec.route, std::string("#/") + row.raw);
        EXPECT_EQ(spec.defaultSize, (Size{row.width, row.height}));
        EXPECT_EQ(spec.level, row.level);
        EXPECT_EQ(spec.collectionBehavior, 257u);
        EXPECT_EQ(registry.spec(row.windowCase), spec);
    }
}

TEST(WindowRegistry, MissingRowFallsBackToTheGenericSpec) {
    // An explicitly empty table; the default constructor used above fills in the full one instead.
    WindowRegistry empty{WindowRegistry::Specs{}};
    for (WindowCase windowCase : kAllWindowCases) {
        WindowSpec spec = empty.spec(windowCase);
        EXPECT_EQ(spec.id, windowCase);
        // The fallback keeps the requested id, but its route names no window.
        EXPECT_EQ(spec.route, "#/");
        EXPECT_EQ(spec.defaultSize, (Size{800, 600}));
        EXPECT_EQ(spec.level, 3);
        EXPECT_EQ(spec.collectionBehavior, 257u);
    }
    // A partial table answers its own rows and falls back only for the others.
    WindowRegistry partial{{{WindowCase::tray, WindowRegistry().spec(WindowCase::tray)}}};
    EXPECT_EQ(partial.spec(WindowCase::tray).route, "#/tray");
    EXPECT_EQ(partial.spec(WindowCase::start).route, "#/");
}

}  // namespace
}  // namespace qvt
