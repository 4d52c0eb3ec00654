/*
 * Tests the rules that turn raw window rows into the taskbar's list: which rows to skip, which
 * display a window is on, which of several overlapping rows to keep, which rows accessibility
 * confirms, which window is active and how items are sorted. The rules are called directly on
 * hand-made rows, without a simulated Mac. Most tests are tables whose rows lie close to a limit
 * or let one criterion decide, and small builders fill in the fields that don't matter. The
 * trimming of titles is tested here too.
 */
#include <gtest/gtest.h>

#include "foundation/encoding/UnicodeWhitespace.h"
#include "taskbar/windows/WindowListRules.h"

namespace qvt {
namespace {

// All rows get the same owner, 500, so no test that uses them can depend on the process. The
// defaults make a row visible and opaque.
WindowServerWindow row(std::int64_t id, std::optional<std::string> title, std::optional<Rect> bounds,
                       bool onScreen = true, double alpha = 1.0) {
    WindowServerWindow r;
    r.windowId = id;
    r.ownerPID = 500;
    r.title = std::move(title);
    r.bounds = bounds;
    r.isOnScreen = onScreen;
    r.alpha = alpha;
    return r;
}

// Reads each number without a check, so each row must have one, as those from row() do.
std::vector<std::int64_t> ids(const std::vector<WindowServerWindow>& rows) {
    std::vector<std::int64_t> result;
    for (const auto& r : rows) result.push_back(*r.windowId);
    return result;
}

struct SkipCase {
    const char* name;
    std::optional<std::string> title;
    std::optional<Rect> bounds;
    bool ignorable;
};

class SkipRule : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipRule, DecidesWhichRowsTheTaskbarNeverShows) {
    const auto& c = GetParam();
    EXPECT_EQ(isIgnorableServerWindow(row(1, c.title, c.bounds)), c.ignorable);
}

// The cases sit around the limits. A titled row 40 points high is skipped at a width of 300 but
// kept at 239; an untitled one is kept at 160x80 and skipped when either side is one point less.
// Without bounds, the title alone decides.
INSTANTIATE_TEST_SUITE_P(
    Rows, SkipRule,
    ::testing::Values(SkipCase{"titledBar300x40", "Toolbar", Rect{{0, 0}, {300, 40}}, true},
                      SkipCase{"titled239x40", "Palette", Rect{{0, 0}, {239, 40}}, false},
                      SkipCase{"untitled159x500", std::nullopt, Rect{{0, 0}, {159, 500}}, true},
                      SkipCase{"untitled160x80", std::nullopt, Rect{{0, 0}, {160, 80}}, false},
                      SkipCase{"untitled200x79", std::nullopt, Rect{{0, 0}, {200, 79}}, true},
                      SkipCase{"titledSliver", "Line", Rect{{0, 0}, {1, 500}}, true},
                      SkipCase{"titledWithoutBounds", "Notes", std::nullopt, false},
                      SkipCase{"untitledWithoutBounds", std::nullopt, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayRule, CentreFirstThenLargestOverlapElseNone) {
    // Side by side: the first display covers x from 0 to 1440, the second from 1440 to 3360 and
    // further down, to 1080 instead of 900.
    DisplayList displays{{1, {{0, 0}, {1440, 900}}}, {2, {{1440, 0}, {1920, 1080}}}};
    struct Case {
        Rect bounds;
        std::optional<std::uint32_t> display;
    } cases[] = {
        {{{100, 100}, {400, 300}}, 1u},
        {{{1500, 100}, {400, 300}}, 2u},
        // Centre on neither display, overlapping both: the larger overlap wins.
        {{{1200, 850}, {400, 300}}, 2u},
        {{{5000, 5000}, {100, 100}}, std::nullopt},
    };
    // In the third case the centre is (1400, 1000), below the first display and left of the
    // second. The overlaps are 240 x 50 = 12000 and 160 x 230 = 36800 square points, so display 2
    // wins.
    for (const auto& c : cases) EXPECT_EQ(displayIdFor(c.bounds, displays), c.display);
    EXPECT_EQ(displayIdFor(std::nullopt, displays), std::nullopt);
    EXPECT_EQ(displayIdFor(Rect{{0, 0}, {100, 100}}, {}), std::nullopt);
}

TEST(DedupeByBounds, KeepsThePreferredWindowOfAGroup) {
    // The second rectangle is off by one or two points in each value and still counts as the same
    // place.
    Rect a{{100, 100}, {800, 600}}, aJitter{{101, 102}, {801, 601}};
    auto rows =
        std::vector{row(10, "Documents", a), row(11, "Downloads", aJitter), row(12, "Apps", std::nullopt)};
    // The preferred number 11 wins over 10 in their group. Row 12 has no bounds, so it can't be
    // grouped and is kept as it is.
    EXPECT_EQ(ids(dedupeByBounds(rows, 11)), (std::vector<std::int64_t>{11, 12}));
}

TEST(DedupeByBounds, PicksByTitleThenAlphaThenAreaThenNumber) {
    Rect r{{0, 0}, {800, 600}};
    // Three points wider and higher: near enough to fall in the same group, yet larger in area,
    // 484209 against 480000.
    Rect bigger{{0, 0}, {803, 603}};
    // Each group differs in the criterion that its name gives, and the criteria before it are
    // equal. In "largerNumber" the highest number comes last and the lowest in the middle, so
    // neither position nor a single comparison could give 7 by luck. In "onScreenOnly" number 9
    // would win by number, but it is off screen while another row is visible.
    struct Case {
        const char* name;
        std::vector<WindowServerWindow> group;
        std::int64_t kept;
    } cases[] = {
        {"titledBeatsUntitled", {row(1, std::nullopt, r), row(2, "T", r)}, 2},
        {"untitledNeverReplacesTitled", {row(1, "T", r), row(2, std::nullopt, bigger, true, 1.0)}, 1},
        {"higherAlpha", {row(1, "T", r, true, 1.0), row(2, "T", r, true, 0.5)}, 1},
        // A lower alpha settles it even though the candidate is larger.
        {"lowerAlphaStops", {row(1, "T", r, true, 1.0), row(2, "T", bigger, true, 0.5)}, 1},
        {"largerArea", {row(1, "T", r), row(2, "T", bigger)}, 2},
        {"largerNumber", {row(5, "T", r), row(3, "T", r), row(7, "T", r)}, 7},
        {"onScreenOnly", {row(1, "T", r, true), row(9, "T", r, false)}, 1},
        {"allWhenNoneOnScreen", {row(1, "T", r, false), row(9, "T", r, false)}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(dedupeByBounds(c.group, std::nullopt)), (std::vector<std::int64_t>{c.kept}));
    }
}

// A missing number, title or size stands for what an application doesn't tell; the subrole
// defaults to that of an ordinary window.
AXWindowDescriptor descriptor(std::optional<std::int64_t> number, std::optional<std::string> title,
                              std::optional<Size> size, std::string subrole = "AXStandardWindow") {
    return {number, std::move(title), std::move(subrole), size};
}

TEST(CrossCheck, MatchesByNumberElseTitleElseSizeWithin64) {
    // The sizes are far apart, so a size can match only one of them. 330x234 is 30 + 34 = 64
    // points from the small one, just within the tolerance; 340x235 is 40 + 35 = 75 points away,
    // beyond it.
    Rect big{{0, 0}, {800, 600}}, small{{0, 0}, {300, 200}};
    auto rows = std::vector{row(1, "One", big), row(2, "Two", small), row(3, std::nullopt, big)};
    struct Case {
        const char* name;
        std::vector<AXWindowDescriptor> descriptors;
        std::vector<std::int64_t> kept;
    } cases[] = {
        {"byNumber",
         {descriptor(2, std::nullopt, std::nullopt), descriptor(3, std::nullopt, std::nullopt)},
         {2, 3}},
        {"byTitle", {descriptor(std::nullopt, "Two", std::nullopt)}, {2}},
        {"bySizeWithinTolerance", {descriptor(std::nullopt, "Other", Size{330, 234})}, {2}},
        {"sizeBeyondToleranceKeepsAll", {descriptor(std::nullopt, "Other", Size{340, 235})}, {1, 2, 3}},
        {"unknownNumbersFallBackToMatching", {descriptor(99, "One", std::nullopt)}, {1}},
        {"noDescriptorsKeepsAll", {}, {1, 2, 3}},
    };
    // When nothing matches, or there are no descriptors, all rows are kept: an uninformative
    // answer from accessibility must not empty the taskbar. Number 99 belongs to no row, so that
    // descriptor is matched by its title instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(crossCheckWithAccessibility(rows, c.descriptors, false)), c.kept);
    }
}

TEST(CrossCheck, FinderKeepsRowsTitledAsItsStandardWindows) {
    Rect r{{0, 0}, {800, 600}};
    auto rows = std::vector{row(1, "Documents", r), row(2, "Get Info", r), row(3, "Recents", r)};
    auto descriptors = std::vector{descriptor(std::nullopt, "Documents", std::nullopt),
                                   descriptor(std::nullopt, "Get Info", std::nullopt, "AXDialog"),
                                   descriptor(std::nullopt, "Recents", std::nullopt)};
    // With the flag set, the title of a dialog doesn't count, so "Get Info" is dropped although a
    // descriptor has the same title. With it off, the subrole makes no difference and all three
    // stay.
    EXPECT_EQ(ids(crossCheckWithAccessibility(rows, descriptors, true)), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(ids(crossCheckWithAccessibility(rows, descriptors, false)),
              (std::vector<std::int64_t>{1, 2, 3}));
}

// By default the row is one that can be active: layer 0, a title and an ordinary size. Each test
// case then spoils one of these.
WindowInfo onScreenInfo(std::int64_t number, std::int64_t pid, std::optional<std::int64_t> layer = 0) {
    WindowInfo info;
    info.number = number;
    info.ownerPID = pid;
    info.name = "Window";
    info.bounds = Rect{{0, 0}, {800, 600}};
    info.layer = layer;
    return info;
}

TEST(ActiveWindow, FirstQualifyingOnScreenRowElseThePreviousOne) {
    const int ownPid = 42;
    std::set<int> candidates{500, 501};
    auto bar = onScreenInfo(7, 500);
    // A listed owner and layer 0, but only 24 points high, so the skip rule has to be what rejects
    // it.
    bar.bounds = Rect{{0, 0}, {1440, 24}};
    std::vector<WindowInfo> rows{onScreenInfo(1, 500, 25),  // a panel above the windows
                                 onScreenInfo(2, ownPid),   // this program's own
                                 onScreenInfo(3, 999),      // not a listed application
                                 bar,                       // ignorable
                                 onScreenInfo(5, 501),
                                 onScreenInfo(6, 500)};
    // Rows 5 and 6 both qualify; 5 comes first in the list and wins, although its number plays no
    // part.
    EXPECT_EQ(activeWindowIdFrom(rows, candidates, ownPid, std::nullopt), 5);
    EXPECT_EQ(activeWindowIdFrom({rows[0], rows[1]}, candidates, ownPid, 77), 77);
    // A row that doesn't tell its layer is not taken for layer 0, so the previous active window,
    // 77, stays.
    EXPECT_EQ(activeWindowIdFrom({onScreenInfo(5, 501, std::nullopt)}, candidates, ownPid, 77), 77);
}

TEST(SortWindowItems, ByBundleIdentifierInCodePointOrderThenNumber) {
    std::vector<TaskbarWindowItem> items(4);
    items[0] = {.windowId = 9, .bundleIdentifier = "com.apple.finder"};
    items[1] = {.windowId = 8, .bundleIdentifier = "com.apple.Safari"};
    items[2] = {.windowId = 3, .bundleIdentifier = "com.apple.finder"};
    items[3] = {.windowId = 1, .bundleIdentifier = "org.mozilla.firefox"};
    sortWindowItems(items);
    std::vector<std::int64_t> order;
    for (const auto& i : items) order.push_back(i.windowId);
    // Capital S (0x53) comes before small f (0x66), so Safari precedes finder; an order that
    // ignored case would reverse them. The two finder items are then sorted by number, 3 before 9.
    EXPECT_EQ(order, (std::vector<std::int64_t>{8, 3, 9, 1}));
}

TEST(TrimWhitespaceAndNewlines, TrimsUnicodeSpacesAndLineBreaksAtBothEnds) {
    EXPECT_EQ(trimWhitespaceAndNewlines(" \t Inbox \n"), "Inbox");
    // A no-break space, an em space and a line separator take several bytes each in UTF-8, so
    // trimming must work on whole characters, not single bytes.
    EXPECT_EQ(trimWhitespaceAndNewlines("\u00A0\u2003Notes\u2028"), "Notes");
    EXPECT_EQ(trimWhitespaceAndNewlines("a b"), "a b");
    EXPECT_EQ(trimWhitespaceAndNewlines(" \n "), "");
    // The byte 0xff is not valid UTF-8. It is kept unchanged, and the spaces around it are still
    // removed.
    EXPECT_EQ(trimWhitespaceAndNewlines(" \xff "), "\xff");
}

}  // namespace
}  // namespace qvt
