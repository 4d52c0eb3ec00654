/*
 * Covers the scenario format as a whole: the built-in scenario, applications and their windows,
 * preferences, granted permissions and the refusal of bad input. Work is split in two steps. parse
 * checks the text on its own and returns either a scenario or an error with a code and a message,
 * and applyTo then sets up a SimMac from it. applyTo can still fail, because some values, such as
 * display numbers, only make sense against a particular SimMac. Tests therefore assert on both
 * steps before they read the workspace, desktop, files or preferences.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

TEST(SimScenario, TheBuiltInScenarioLoadsAndShowsADockThatIsAlwaysThere) {
    // Goes through parse with the raw text, so a mistake in the built-in scenario shows up with
    // its message.
    auto parsed = SimScenario::parse(SimScenario::builtInText());
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    ASSERT_TRUE(parsed->applyTo(mac));
    auto dock = mac.preferences.domainContents("com.apple.dock");
    EXPECT_EQ(dock.at("autohide"), PlistValue(false));
    EXPECT_EQ(dock.at("tilesize"), PlistValue(48));
    // asArray gives a null pointer for a value of another kind, so it is tested before being
    // dereferenced.
    ASSERT_TRUE(dock.at("persistent-apps").asArray());
    EXPECT_FALSE(dock.at("persistent-apps").asArray()->empty());
    EXPECT_EQ(mac.dock.runningPreferences(), dock) << "the Dock starts with the scenario's preferences";
    // The preferences are in place when the Dock starts, so no restart was needed to pick them up.
    EXPECT_EQ(mac.dock.restartCount(), 0);

    // Every Dock tile names an installed application, so the first pins have somewhere to point.
    for (const auto& tile : *dock.at("persistent-apps").asArray()) {
        // The identifier sits two levels down in each tile, under tile-data.
        auto* identifier = tile.find("tile-data")->find("bundle-identifier")->asString();
        EXPECT_TRUE(mac.workspace.pathForApplication(*identifier)) << *identifier;
    }
    auto running = mac.workspace.runningApplications();
    ASSERT_GE(running.size(), 3u);
    // Finder must be the first application started, since the list keeps the order of starting.
    EXPECT_EQ(running.front().bundleIdentifier, "com.apple.finder");
    EXPECT_TRUE(std::any_of(running.begin(), running.end(), [](const RunningApplication& app) {
        return app.activationPolicy == ActivationPolicy::accessory;
    })) << "a menu-bar helper runs for the tray";
}

TEST(SimScenario, InstallsApplicationsWhereToldAndStartsTheRunningOnesInOrder) {
    // Zed comes before Finder so that sorting by name would be noticed, Notes is installed but not
    // running, and Helper runs in the menu bar only.
    auto parsed = SimScenario::parse(R"({"scenario": 1, "applications": [
        {"name": "Zed", "bundleIdentifier": "dev.zed.Zed", "running": true, "iconColor": "#FF0000"},
        {"name": "Finder", "bundleIdentifier": "com.apple.finder", "folder": "/System/Library/CoreServices/",
         "running": true},
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes"},
        {"name": "Helper", "bundleIdentifier": "com.example.helper", "menuBarOnly": true, "running": true}]})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    ASSERT_TRUE(parsed->applyTo(mac));

    // The folder is taken below the simulated root, and its trailing slash does not end up doubled
    // in the path.
    EXPECT_EQ(mac.workspace.pathForApplication("com.apple.finder"),
              mac.files.root() + "/System/Library/CoreServices/Finder.app");
    // Without a folder the application goes into the standard applications directory.
    EXPECT_EQ(mac.workspace.pathForApplication("com.apple.Notes"),
              mac.files.applicationsDirectory() + "/Notes.app");
    std::vector<std::string> running;
    for (const auto& app : mac.workspace.runningApplications()) running.push_back(*app.bundleIdentifier);
    // Follows the order of the scenario, with Notes left out because it does not set running.
    EXPECT_EQ(running, (std::vector<std::string>{"dev.zed.Zed", "com.apple.finder", "com.example.helper"}));
    // menuBarOnly turns into the accessory activation policy.
    EXPECT_EQ(mac.workspace.runningApplications().back().activationPolicy, ActivationPolicy::accessory);
    // Zed is the entry with an iconColor, and its bundle must hold an icon file on disk.
    EXPECT_TRUE(
        mac.files.fileExists(mac.files.applicationsDirectory() + "/Zed.app/Contents/Resources/AppIcon.icns"));
}

TEST(SimScenario, TheBuiltInDesktopHasSeveralApplicationsOneWithSeveralWindowsAndOneMinimised) {
    SimMac mac;
    ASSERT_TRUE(SimScenario::builtIn().applyTo(mac));
    auto safari = mac.workspace.frontmostApplication();
    ASSERT_TRUE(safari);
    EXPECT_EQ(safari->bundleIdentifier, "com.apple.Safari");
    auto windows = mac.desktop.windows();
    ASSERT_GE(windows.size(), 5u);
    // The window list runs from front to back, so the first element is the window in front.
    EXPECT_EQ(windows.front().title, "Start Page") << "Safari's first window is in front";
    // Counts by process, so Safari owns three of the five or more windows.
    EXPECT_EQ(mac.desktop.windowsOf(safari->processIdentifier).size(), 3u);
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const SimWindow& w) { return w.minimized; }));
}

TEST(SimScenario, WindowsOpenFrontFirstOnTheirDisplays) {
    auto parsed = SimScenario::parse(R"({"scenario": 1, "applications": [
        {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "running": true, "windows": [
            {"title": "Groceries", "frame": {"x": 10, "y": 20, "width": 400, "height": 300}, "minimized": true},
            {"title": "Ideas", "display": 2}]}]})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->applications()[0].windows.size(), 2u);
    SimMac mac;
    // The text is valid by itself, so parse accepts it. The display number can only be checked
    // against the desktop it is applied to, and this one lacks a display 2.
    EXPECT_FALSE(parsed->applyTo(mac)) << "the desktop has no display 2 yet";

    // A fresh SimMac, so that nothing from the failed attempt can affect the result.
    SimMac twoDisplays;
    // Display 2 lies to the right of display 1, with its origin at x = 1440.
    twoDisplays.desktop.setDisplays({{1, {{0, 0}, {1440, 900}}}, {2, {{1440, 0}, {1920, 1080}}}});
    ASSERT_TRUE(parsed->applyTo(twoDisplays));
    auto windows = twoDisplays.desktop.windows();
    ASSERT_EQ(windows.size(), 2u);
    // A minimised window keeps its place in the order and is still listed first.
    EXPECT_EQ(windows[0].title, "Groceries");
    EXPECT_EQ(windows[0].frame, (Rect{{10, 20}, {400, 300}}));
    EXPECT_TRUE(windows[0].minimized);
    // With no frame given, the window gets 800 x 600 at an offset of 100 from its display's
    // origin: 1440 + 100 = 1540 and 0 + 100 = 100.
    EXPECT_EQ(windows[1].frame, (Rect{{1540, 100}, {800, 600}}));
}

TEST(SimScenario, NumbersKeepTheirIntegerOrRealTypeAndDomainsAreReplacedWhole) {
    auto parsed = SimScenario::parse(R"({"scenario": 1, "preferences": {"com.apple.dock": {
        "a": 48, "b": 0.5, "c": 1.0, "d": 1e3, "e": -2, "f": "text", "g": true,
        "h": [1, {"k": "v"}], "i": {}}}})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    // This key is not in the scenario. It must be gone afterwards, because the domain is replaced
    // and not merged.
    ASSERT_TRUE(mac.preferences.setValue("com.apple.dock", "stale", 1));
    ASSERT_TRUE(parsed->applyTo(mac));
    // Compares the entire dictionary, so a leftover "stale" key would fail it. 1e3 has no decimal
    // point but still counts as a real, 1000.0.
    EXPECT_EQ(mac.preferences.domainContents("com.apple.dock"),
              (PlistValue::Dictionary{{"a", 48},
                                      {"b", 0.5},
                                      {"c", 1.0},
                                      {"d", 1000.0},
                                      {"e", -2},
                                      {"f", "text"},
                                      {"g", true},
                                      {"h", PlistValue::array({1, PlistValue::dictionary({{"k", "v"}})})},
                                      {"i", PlistValue::dictionary()}}));
    // Asks for the kind directly, so the check does not depend on whether PlistValue treats 1 and
    // 1.0 as equal.
    EXPECT_EQ(mac.preferences.domainContents("com.apple.dock").at("c").kind(), PlistValue::Kind::real);
}

TEST(SimScenario, RejectsBadFilesWithAMessageThatSaysWhere) {
    struct Case {
        const char* name;
        const char* text;
        // Only a part of the message. Most cases include the path of the key, so that the place is
        // checked along with the reason.
        const char* messagePart;
    };
    // A few cases rest on detail. "/x/../../etc" goes down one level and up two, which leaves the
    // root. 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but not a
    // signed one. Windows need an application with running set to true, and leaving the key out
    // counts as not running. A second frontmost application or a repeated identifier is reported
    // at the later entry, index 1.
    const Case cases[] = {
        {"not json", "{", "is not valid JSON"},
        {"not an object", "[]", "must be a JSON object"},
        {"no version", R"({"preferences": {}})", "scenario: missing"},
        {"future version", R"({"scenario": 2})", "unsupported format version"},
        {"version as text", R"({"scenario": "1"})", "unsupported format version"},
        {"unknown key", R"({"scenario": 1, "prefs": {}})", "prefs: unknown key"},
        {"name not text", R"({"scenario": 1, "name": 3})", "name: must be a string"},
        {"domain not object", R"({"scenario": 1, "preferences": {"com.apple.dock": 1}})",
         "preferences.com.apple.dock: must be an object"},
        {"null value", R"({"scenario": 1, "preferences": {"com.apple.dock": {"tiles": [1, null]}}})",
         "preferences.com.apple.dock.tiles[1]: null"},
        {"own domain", R"({"scenario": 1, "preferences": {"com.quorvantile.macos": {}}})",
         "the shell's own preferences"},
        {"applications not a list", R"({"scenario": 1, "applications": {}})",
         "applications: must be an array"},
        {"application without name", R"({"scenario": 1, "applications": [{"bundleIdentifier": "a.b"}]})",
         "applications[0].name: must be a non-empty name"},
        {"name with slash",
         R"({"scenario": 1, "applications": [{"name": "a/b", "bundleIdentifier": "a.b"}]})",
         "applications[0].name"},
        {"application without identifier", R"({"scenario": 1, "applications": [{"name": "A"}]})",
         "applications[0].bundleIdentifier: must not be empty"},
        {"repeated identifier",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a.b"},
                                              {"name": "B", "bundleIdentifier": "a.b"}]})",
         "applications[1].bundleIdentifier: repeats a.b"},
        {"relative folder",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "folder": "Apps"}]})",
         "must be an absolute path"},
        {"climbing folder",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "folder": "/x/../../etc"}]})",
         "must not climb out"},
        {"running as text",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": "yes"}]})",
         "applications[0].running: must be true or false"},
        {"bad colour",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "iconColor": "red"}]})",
         "must be a colour written #RRGGBB"},
        {"unknown application key",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "pid": 3}]})",
         "applications[0].pid: unknown key"},
        {"huge integer", R"({"scenario": 1, "preferences": {"d": {"n": 18446744073709551615}}})",
         "integer out of range"},
        {"windows of an application not running",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "windows": [{}]}]})",
         "applications[0].running: must be true"},
        {"two in front",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": true, "frontmost": true},
                                              {"name": "B", "bundleIdentifier": "b", "running": true, "frontmost": true}]})",
         "applications[1].frontmost: only one"},
        {"frame without height",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": true,
             "windows": [{"frame": {"x": 0, "y": 0, "width": 10}}]}]})",
         "applications[0].windows[0].frame: needs x, y, width and height"},
        {"empty frame",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": true,
             "windows": [{"frame": {"x": 0, "y": 0, "width": 0, "height": 10}}]}]})",
         "must be at least 1 x 1"},
        {"unknown window key",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": true,
             "windows": [{"layer": 3}]}]})",
         "applications[0].windows[0].layer: unknown key"},
        {"display not a number",
         R"({"scenario": 1, "applications": [{"name": "A", "bundleIdentifier": "a", "running": true,
             "windows": [{"display": "main"}]}]})",
         "windows[0].display: must be a display number"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to failures below, since the bare assertion on parsed would not
        // tell which text was accepted.
        SCOPED_TRACE(c.name);
        auto parsed = SimScenario::parse(c.text);
        // A failed assertion leaves the whole test, so the cases after it are not tried.
        ASSERT_FALSE(parsed);
        // Every refusal carries the same code, so the message alone tells them apart.
        EXPECT_EQ(parsed.error().code, "invalid_scenario");
        EXPECT_NE(parsed.error().message.find(c.messagePart), std::string::npos) << parsed.error().message;
    }
}

TEST(SimScenario, GrantedPermissionsAreGivenAndUnknownOnesRejected) {
    SimMac mac;
    auto parsed = SimScenario::parse(R"({"scenario": 1, "granted": ["accessibility", "screenCapture"]})");
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->applyTo(mac));
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::accessibility));
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::screenCapture));
    // A permission that the list does not name stays ungranted.
    EXPECT_FALSE(mac.privacy.isGranted(PrivacyService::fullDiskAccess));
    // Three ways to get the list wrong: a string in place of the array, a name that is not known,
    // and an element that is not a string.
    for (const char* text :
         {R"({"scenario": 1, "granted": "accessibility"})", R"({"scenario": 1, "granted": ["camera"]})",
          R"({"scenario": 1, "granted": [1]})"}) {
        auto bad = SimScenario::parse(text);
        ASSERT_FALSE(bad) << text;
        // The message must at least name the key, whichever of the three mistakes was made.
        EXPECT_NE(bad.error().message.find("granted"), std::string::npos) << bad.error().message;
    }
}

TEST(SimScenario, DeepNestingIsRejectedNotOverflowed) {
    // Opens three objects, which the three closing braces below match. The text is well-formed
    // JSON, so it can only be refused for its depth of 200 arrays.
    std::string deep = R"({"scenario": 1, "preferences": {"d": {"k": )";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}}}";
    auto parsed = SimScenario::parse(deep);
    ASSERT_FALSE(parsed);
    // The depth comes back as an ordinary scenario error, where unlimited recursion could exhaust
    // the stack and end the process.
    EXPECT_EQ(parsed.error().code, "invalid_scenario");
}

}  // namespace
}  // namespace qvt::sim
