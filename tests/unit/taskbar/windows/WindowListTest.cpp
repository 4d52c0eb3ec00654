/*
 * Lists of taskbar windows are built here from a simulated desktop and compared with the expected
 * rows, order and fields. The tests put applications and windows on the desktop through the
 * fixture, then mostly call build(), which answers at once without the poll timer. Window numbers
 * are compared as whole vectors, so a wrong order fails just as a missing or extra row does. The
 * shared state is the fixture's simulated Mac, and changes made between two builds show up in the
 * second.
 */
#include <gtest/gtest.h>

#include "WindowsFixture.h"

namespace qvt {
namespace {

class WindowListTest : public WindowsFixture {};

TEST_F(WindowListTest, ListsRegularApplicationsWindowsWithTheirApplicationAndDisplay) {
    int safari = launch("Safari", "com.apple.Safari");
    auto window = open(safari, "Start Page");
    // Activation has to come before the build, because isActive is worked out from the state of
    // the desktop at that moment.
    mac.workspace.activate(safari, ActivationOptions::none);
    auto items = build();
    ASSERT_EQ(items.size(), 1u);
    const auto& item = items[0];
    EXPECT_EQ(item.windowId, window);
    EXPECT_EQ(item.bundleIdentifier, "com.apple.Safari");
    EXPECT_EQ(item.name, "Safari");
    EXPECT_EQ(item.path, mac.workspace.pathForApplication("com.apple.Safari"));
    EXPECT_EQ(item.iconBase64, AppIconCache::placeholderBase64);
    EXPECT_EQ(item.title, "Start Page");
    EXPECT_FALSE(item.isMinimized);
    EXPECT_TRUE(item.isActive);
    EXPECT_EQ(item.displayId, 1u);
}

// Each left-out window fails for one reason: the accessory one belongs to an application with that
// activation policy, the 400 by 300 one sits on layer 25, and the toolbar is just 40 high on an
// otherwise regular application.
TEST_F(WindowListTest, LeavesOutAccessoryApplicationsOtherLayersAndIgnorableRows) {
    int safari = launch("Safari", "com.apple.Safari");
    mac.workspace.installApp({.name = "Rectangle",
                              .bundleIdentifier = "com.knollsoft.Rectangle",
                              .activationPolicy = ActivationPolicy::accessory});
    int rectangle = mac.workspace.launchApp("com.knollsoft.Rectangle")->processIdentifier;
    auto kept = open(safari, "Start Page");
    open(rectangle, "Rectangle Settings");
    mac.desktop.openWindow(safari, {.title = "Status", .frame = {{0, 0}, {400, 300}}, .layer = 25});
    open(safari, "Toolbar", {{0, 0}, {300, 40}});
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{kept}));
}

// A title made of blanks and a line break counts as no title, so the row takes the application's
// name. The second window, with an empty title and a width of 159, drops out, while the first at
// 800 by 600 stays.
TEST_F(WindowListTest, UntitledWindowsAreNamedAfterTheirApplication) {
    int notes = launch("Notes", "com.apple.Notes");
    auto a = open(notes, "  \n");
    open(notes, "", {{0, 0}, {159, 500}});
    auto items = build();
    ASSERT_EQ(ids(items), (std::vector<std::int64_t>{a}));
    EXPECT_EQ(items[0].title, "Notes");
}

// The title alone must not decide: both windows are called Desktop, and the one that covers the
// whole 1440 by 900 area and belongs to com.apple.finder is the one left out.
TEST_F(WindowListTest, FinderDesktopIsNeverListedButAnotherAppsDesktopWindowIs) {
    int finder = launch("Finder", "com.apple.finder", "/System/Library/CoreServices");
    int photos = launch("Photos", "com.apple.Photos");
    open(finder, "Desktop", {{0, 0}, {1440, 900}});
    auto photosDesktop = open(photos, "Desktop");
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{photosDesktop}));
}

// The frames differ by one point in origin and size, (100, 100, 800, 600) against (101, 101, 801,
// 601), and still count as the same place although the titles differ. Focus picks the survivor, so
// moving it from first to second swaps the single row.
TEST_F(WindowListTest, FinderLookAlikesGiveOneButtonTheActiveOne) {
    int finder = launch("Finder", "com.apple.finder", "/System/Library/CoreServices");
    auto first = open(finder, "Documents", {{100, 100}, {800, 600}});
    auto second = open(finder, "Downloads", {{101, 101}, {801, 601}});
    mac.desktop.focusWindow(first);
    mac.workspace.activate(finder, ActivationOptions::none);
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{first}));
    mac.desktop.focusWindow(second);
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{second}));
}

// Both windows share the default frame and the title, yet both stay, in window number order.
// Merging by bounds must therefore not reach applications other than Finder when accessibility
// knows both windows.
TEST_F(WindowListTest, SameBoundsOfAnotherApplicationGiveTwoButtonsWhenAccessibilityListsBoth) {
    int terminal = launch("Terminal", "com.apple.Terminal");
    auto a = open(terminal, "zsh");
    auto b = open(terminal, "zsh");
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{a, b}));
}

// Two rows of one process make the list consult accessibility, and the helper opened with
// accessible set to false is then filtered out.
TEST_F(WindowListTest, RowsAccessibilityDoesNotKnowAreDroppedForApplicationsWithSeveralRows) {
    int code = launch("Code", "com.microsoft.VSCode");
    auto real = open(code, "main.cpp");
    mac.desktop.openWindow(code, {.title = "Helper", .frame = {{0, 0}, {300, 300}}, .accessible = false});
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{real}));
}

// With a single row there is nothing to tell apart, so the window stays although accessibility
// doesn't know it. The read count of 0 pins down that the process isn't even asked, which keeps
// the build from waiting on it.
TEST_F(WindowListTest, SingleRowApplicationsNeedNoAccessibility) {
    int music = launch("Music", "com.apple.Music");
    auto window = mac.desktop.openWindow(music, {.title = "Music", .accessible = false});
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{window}));
    EXPECT_EQ(mac.accessibility.readCount(music), 0);
}

TEST_F(WindowListTest, UnreadableAccessibilityLeavesTheRowsAsTheyAre) {
    int code = launch("Code", "com.microsoft.VSCode");
    auto a = open(code, "one");
    auto b = mac.desktop.openWindow(code, {.title = "two", .accessible = false});
    // The fault makes the window list of this process unreadable, which must not be taken for an
    // empty list. Otherwise both rows would vanish; instead even b, unknown to accessibility,
    // stays.
    mac.accessibility.injectFault(mac.accessibility.applicationElement(code), kAXWindows,
                                  sim::AXFault::unreadable);
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{a, b}));
}

// The first build proves that the window was active, so the later false comes from minimising it.
// One tick of 0.75 seconds after the first delivery brings the second, hence two snapshots.
TEST_F(WindowListTest, MinimisedWindowsAreListedAsSuchAndNeverActive) {
    int safari = launch("Safari", "com.apple.Safari");
    auto window = open(safari, "Start Page");
    mac.workspace.activate(safari, ActivationOptions::none);
    EXPECT_TRUE(build()[0].isActive);
    start();
    mac.desktop.setMinimized(window, true);
    mac.runtime.advance(0.75);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered.back().windows[0].isMinimized);
    EXPECT_FALSE(delivered.back().windows[0].isActive);
}

// The process carries the bundle identifier that the fixture sets as the main bundle, which marks
// it as the application itself. Its Taskbar and Start panels are then left out, while Settings
// gets a row like any other window.
TEST_F(WindowListTest, OwnSettingsWindowIsListedButNotItsPanels) {
    auto own = mac.workspace.launchProcess({.bundleIdentifier = "com.quorvantile.macos",
                                            .localizedName = "Quorvantile",
                                            .bundlePath = "/Applications/Quorvantile.app"});
    auto settings = open(own.processIdentifier, "Settings");
    open(own.processIdentifier, "Taskbar", {{0, 852}, {1440, 48}});
    open(own.processIdentifier, "Start", {{0, 200}, {600, 640}});
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{settings}));
}

// A window at (5000, 5000) touches no display, and the payload says so with an explicit null
// instead of dropping the key. With display 7 spanning x from 1440 to 3360, the window at x 1500
// belongs to it. It was opened last and so has the highest number, which is why back() finds it.
TEST_F(WindowListTest, WindowsOutsideEveryDisplayHaveNoneAndFailedDisplayListsGiveNone) {
    int safari = launch("Safari", "com.apple.Safari");
    open(safari, "Far away", {{5000, 5000}, {400, 300}});
    EXPECT_EQ(build()[0].displayId, std::nullopt);
    EXPECT_EQ(taskbarWindowItemPayload(build()[0]).asObject()->at("displayId"), JSONValue(nullptr));
    mac.desktop.setDisplays({{1, {{0, 0}, {1440, 900}}}, {7, {{1440, 0}, {1920, 1080}}}});
    open(safari, "Second", {{1500, 100}, {400, 300}});
    EXPECT_EQ(build().back().displayId, 7u);
    mac.windowServer.failDisplayList(true);
    EXPECT_EQ(build().back().displayId, std::nullopt);
}

// The build makes two queries, one for on-screen windows and one for all. A window missing from
// the first is taken as minimised, so a failure there marks the row minimised but keeps it. A
// failure of the full query leaves nothing to list.
TEST_F(WindowListTest, AFailedWindowListGivesAnEmptyListAndAFailedOnScreenListMinimisesEverything) {
    int safari = launch("Safari", "com.apple.Safari");
    open(safari, "Start Page");
    mac.windowServer.failWindowList(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                    true);
    EXPECT_TRUE(build()[0].isMinimized);
    mac.windowServer.failWindowList(kCGWindowListExcludeDesktopElements, true);
    EXPECT_TRUE(build().empty());
}

// Rows are grouped by bundle identifier, not by process: com.apple.Notes sorts first though its
// window was opened last. Within com.apple.Safari the numbers decide, so the copy's window falls
// between the two of the original.
TEST_F(WindowListTest, TwoProcessesOfOneApplicationInterleaveTheirWindowsByNumber) {
    int safari = launch("Safari", "com.apple.Safari");
    int notes = launch("Notes", "com.apple.Notes");
    auto copy = mac.workspace.launchProcess({.bundleIdentifier = "com.apple.Safari",
                                             .localizedName = "Safari",
                                             .bundlePath = "/Users/me/Safari.app"});
    auto first = open(safari, "One");
    auto fromCopy = open(copy.processIdentifier, "Two");
    auto second = open(safari, "Three");
    auto note = open(notes, "Four");
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{note, first, fromCopy, second}));
}

// Capital S (0x53) sorts before small f (0x66), so com.apple.Safari precedes com.apple.finder.
// Sorting by display name would put Finder first, and so would sorting by window number, since f
// was opened first.
TEST_F(WindowListTest, SortsBySafariBeforeFinderInCodePointOrder) {
    int finder = launch("Finder", "com.apple.finder", "/System/Library/CoreServices");
    int safari = launch("Safari", "com.apple.Safari");
    auto f = open(finder, "Documents");
    auto s = open(safari, "Start Page");
    EXPECT_EQ(ids(build()), (std::vector<std::int64_t>{s, f}));
}

// The tables keep the owner and title of a toolbar that gets no row, so a lookup by window number
// works for more windows than the list shows.
TEST_F(WindowListTest, FillsTheLookupTablesAlsoForWindowsThatAreNotListed) {
    int safari = launch("Safari", "com.apple.Safari");
    auto toolbar = open(safari, "Toolbar", {{0, 0}, {300, 40}});
    auto build = provider->buildSnapshot(std::nullopt);
    EXPECT_TRUE(build.windows.empty());
    EXPECT_EQ(build.tables.size(), 1u);
    EXPECT_EQ(build.tables.pidByWindowId(toolbar), safari);
    EXPECT_EQ(build.tables.titleByWindowId(toolbar), "Toolbar");
}

TEST_F(WindowListTest, ThePayloadCarriesTheNineKeys) {
    // The values are positional: true is isMinimized and false is isActive, so swapping them would
    // compile and change the meaning. The encoded keys come out in alphabetical order, and some
    // differ from the field names, such as id for windowId.
    TaskbarWindowItem item{
        103, "com.apple.Safari", "Safari", "/Applications/Safari.app", "QUJD", "Start", true, false, 1u};
    auto text = taskbarWindowItemPayload(item).encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text,
              R"({"bundleId":"com.apple.Safari","displayId":1,"icon":"QUJD","id":103,"isActive":false,)"
              R"("isMinimized":true,"name":"Safari","path":"/Applications/Safari.app","title":"Start"})");
}

}  // namespace
}  // namespace qvt
