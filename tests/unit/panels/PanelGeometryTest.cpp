/*
 * Checks the taskbar, flyout and screen lookup functions with plain rectangles, without making a
 * panel or a view. Most tests are tables of inputs with their exact expected frames, and a case
 * name or trace tells which row failed. Coordinates grow upwards, so a screen's minY is its bottom
 * edge, and screens with negative or shifted origins show that results are relative to the screen.
 * Sizes that don't fit are included to pin down how frames are clamped.
 */
#include <gtest/gtest.h>

#include <string>

#include "panels/FlyoutGeometry.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"
#include "platform/sim/SimScreens.h"
#include "support/PrintGeometry.h"

namespace qvt {
namespace {

// The rows fill these fields by position, so a change in their order has to be made in the table
// too.
struct FrameCase {
    const char* name;
    Rect screen;
    TaskbarTheme theme;
    TaskbarSize size;
    Rect expected;
};

// Sizes small, medium and large give heights of 40, 48 and 56. The first three themes span the
// screen; islandDock keeps 16 points from the edges, so 1440 becomes 1408.
TEST(TaskbarGeometry, FrameForEveryThemeAndSizeOnScreensOfDifferentSizesAndOrigins) {
    const Rect main{{0, 0}, {1440, 900}};
    const Rect right{{1440, 0}, {1920, 1080}};
    const Rect leftBelow{{-1280, -200}, {1280, 1024}};
    const Rect small{{0, 0}, {800, 600}};
    // Narrower than the side gaps of both docks: 20 - 32 and 20 - 28 are negative, and the width
    // must stop at 0.
    const Rect sliver{{100, 50}, {20, 300}};
    // macosDock is at most 920 wide and centred, 14 points up: x is (1440 - 920) / 2 = 260, and on
    // the right screen 1440 + 500 = 1940. On the 800 wide screen the side gaps decide instead: 800
    // - 28 = 772.
    const FrameCase cases[] = {
        {"win11 medium", main, TaskbarTheme::win11, TaskbarSize::medium, {{0, 0}, {1440, 48}}},
        {"retro small", main, TaskbarTheme::retro, TaskbarSize::small, {{0, 0}, {1440, 40}}},
        {"productivityDock large",
         main,
         TaskbarTheme::productivityDock,
         TaskbarSize::large,
         {{0, 0}, {1440, 56}}},
        {"islandDock medium", main, TaskbarTheme::islandDock, TaskbarSize::medium, {{16, 16}, {1408, 48}}},
        {"macosDock medium", main, TaskbarTheme::macosDock, TaskbarSize::medium, {{260, 14}, {920, 48}}},
        {"right win11 large", right, TaskbarTheme::win11, TaskbarSize::large, {{1440, 0}, {1920, 56}}},
        {"right islandDock small",
         right,
         TaskbarTheme::islandDock,
         TaskbarSize::small,
         {{1456, 16}, {1888, 40}}},
        {"right macosDock medium",
         right,
         TaskbarTheme::macosDock,
         TaskbarSize::medium,
         {{1940, 14}, {920, 48}}},
        {"left-below win11 medium",
         leftBelow,
         TaskbarTheme::win11,
         TaskbarSize::medium,
         {{-1280, -200}, {1280, 48}}},
        {"left-below islandDock large",
         leftBelow,
         TaskbarTheme::islandDock,
         TaskbarSize::large,
         {{-1264, -184}, {1248, 56}}},
        {"left-below macosDock small",
         leftBelow,
         TaskbarTheme::macosDock,
         TaskbarSize::small,
         {{-1100, -186}, {920, 40}}},
        {"800 wide macosDock large",
         small,
         TaskbarTheme::macosDock,
         TaskbarSize::large,
         {{14, 14}, {772, 56}}},
        {"sliver islandDock", sliver, TaskbarTheme::islandDock, TaskbarSize::medium, {{116, 66}, {0, 48}}},
        {"sliver macosDock", sliver, TaskbarTheme::macosDock, TaskbarSize::medium, {{110, 64}, {0, 48}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taskbarFrame(c.screen, c.theme, c.size), c.expected) << c.name;
    }
}

// The dock gap counts once, below the bar: medium islandDock reserves 48 + 16 = 64 and medium
// macosDock 48 + 14 = 62. The other themes have no gap.
TEST(TaskbarGeometry, ReservedHeightIsHeightPlusTheDockGap) {
    struct Case {
        TaskbarTheme theme;
        double small, medium, large;
    };
    const Case cases[] = {
        {TaskbarTheme::win11, 40, 48, 56},
        {TaskbarTheme::retro, 40, 48, 56},
        {TaskbarTheme::productivityDock, 40, 48, 56},
        {TaskbarTheme::islandDock, 56, 64, 72},
        {TaskbarTheme::macosDock, 54, 62, 70},
    };
    for (const auto& c : cases) {
        // These rows have no name field, so the trace puts the theme into failure messages.
        SCOPED_TRACE(std::string(rawValue(c.theme)));
        EXPECT_EQ(taskbarReservedHeight(c.theme, TaskbarSize::small), c.small);
        EXPECT_EQ(taskbarReservedHeight(c.theme, TaskbarSize::medium), c.medium);
        EXPECT_EQ(taskbarReservedHeight(c.theme, TaskbarSize::large), c.large);
        // The band always reaches the top of the panel.
        Rect frame = taskbarFrame({{0, 0}, {1440, 900}}, c.theme, TaskbarSize::medium);
        // maxY can be compared with a height because this screen starts at y = 0.
        EXPECT_EQ(frame.maxY(), c.medium);
    }
}

TEST(TaskbarGeometry, RevealStripIsTwoPointsAlongTheBottomEdge) {
    Rect strip = taskbarRevealStrip({{1440, -100}, {1920, 1080}});
    // The strip runs from y = -100 up to -98. The lower edge belongs to it and the upper one
    // doesn't, so -98.5 is inside.
    EXPECT_EQ(strip, (Rect{{1440, -100}, {1920, 2}}));
    EXPECT_TRUE(strip.contains({1440, -100}));
    EXPECT_TRUE(strip.contains({3000, -98.5}));
    EXPECT_FALSE(strip.contains({3000, -98}));  // the top edge is outside
}

// The second argument is the reserved taskbar height, which becomes the bottom of the flyouts that
// sit on the taskbar; the centred ones don't take it.
TEST(FlyoutGeometry, FramesOnA1440By900Screen) {
    const Rect s{{0, 0}, {1440, 900}};
    struct Case {
        const char* name;
        Rect actual;
        Rect expected;
    };
    // Corner flyouts keep 12 points from the right edge and the taskbar: 1440 - 750 - 12 = 678 and
    // 62 + 12 = 74. Notifications take the full height left, 900 - 48 = 852. Anchored frames are
    // pulled back onto the screen, so x = 1400 becomes 1440 - 160 = 1280. App windows centre on
    // the given x: 700 - 180 = 520, while 1439 - 180 = 1259 is held at 1080.
    const Case cases[] = {
        {"start", startFlyoutFrame(s, 48, {680, 720}), {{0, 48}, {680, 720}}},
        {"search", searchFlyoutFrame(s, 48, {750, 550}), {{345, 48}, {750, 550}}},
        {"calendar", cornerFlyoutFrame(s, 62, {750, 450}), {{678, 74}, {750, 450}}},
        {"quickSettings", cornerFlyoutFrame(s, 48, {420, 720}), {{1008, 60}, {420, 720}}},
        {"notifications", notificationsFlyoutFrame(s, 48, {380, 720}), {{1060, 48}, {380, 852}}},
        {"language", anchoredPopupFrame(s, 48, {320, 240}, std::nullopt), {{1108, 48}, {320, 240}}},
        {"tray", anchoredPopupFrame(s, 48, {160, 160}, std::nullopt), {{1268, 48}, {160, 160}}},
        {"tray anchored",
         anchoredPopupFrame(s, 48, {160, 160}, Rect{{1400, 880}, {160, 160}}),
         {{1280, 740}, {160, 160}}},
        {"app windows", taskbarPopupFrame(s, 48, {360, 320}, std::nullopt, 700), {{520, 48}, {360, 320}}},
        {"app windows anchored",
         taskbarPopupFrame(s, 48, {360, 320}, Rect{{-20, 60}, {360, 320}}, 700),
         {{0, 60}, {360, 320}}},
        {"app windows at the right edge",
         taskbarPopupFrame(s, 48, {360, 320}, std::nullopt, 1439),
         {{1080, 48}, {360, 320}}},
        {"securityDialog", centeredFlyoutFrame(s, {520, 720}), {{460, 90}, {520, 720}}},
        {"settings", centeredFlyoutFrame(s, {1120, 740}), {{160, 80}, {1120, 740}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(FlyoutGeometry, SmallScreensShrinkOrLetTheUpperBoundWin) {
    const Rect small{{0, 0}, {600, 400}};
    // The 12 point margins stay and the size gives way: 600 - 24 = 576 wide and 400 - 48 - 12 =
    // 340 high.
    EXPECT_EQ(cornerFlyoutFrame(small, 48, {750, 450}), (Rect{{12, 60}, {576, 340}}));
    // Wider than the screen: x = maxX - width, left of the screen's edge.
    EXPECT_EQ(searchFlyoutFrame(small, 48, {750, 550}), (Rect{{-150, -150}, {750, 550}}));
    // The start menu keeps its top on a short screen instead of running past it.
    EXPECT_EQ(startFlyoutFrame({{0, 0}, {1280, 720}}, 48, {680, 720}), (Rect{{0, 48}, {680, 672}}));
    // The taskbar alone is higher than this screen. 30 - 48 would be negative, so the height
    // becomes 0 while y stays at 48.
    EXPECT_EQ(startFlyoutFrame({{0, 0}, {1280, 30}}, 48, {680, 720}), (Rect{{0, 48}, {680, 0}}));
    EXPECT_EQ(notificationsFlyoutFrame({{0, 0}, {300, 40}}, 48, {380, 720}), (Rect{{0, 48}, {300, 0}}));
}

TEST(FlyoutGeometry, MenusNextToTheirAnchorStayEightPointsInsideTheBounds) {
    const Rect bounds{{0, 0}, {1440, 900}};
    // The menu starts at the anchor's upper edge, 40 + 24 = 64, and lines up with its left side.
    EXPECT_EQ(popupFrameNearAnchor({{100, 40}, {24, 24}}, {200, 180}, bounds), (Rect{{100, 64}, {200, 180}}));
    // Above the anchor there is no room, as 884 + 180 passes 900, so the menu goes below it: 860 -
    // 180 = 680. Its x is held at 1440 - 200 - 8 = 1232.
    EXPECT_EQ(popupFrameNearAnchor({{1400, 860}, {24, 24}}, {200, 180}, bounds),
              (Rect{{1232, 680}, {200, 180}}));
    EXPECT_EQ(contextMenuFrameNearAnchor({{100, 40}, {40, 40}}, {240, 160}, bounds),
              (Rect{{8, 80}, {240, 160}}));
}

// The list holds a screen without a number and two that share number 3, so both a failed lookup
// and a tie are covered.
TEST(ScreenLookup, FindsScreensByNumberAndByPoint) {
    std::vector<Screen> screens = {
        sim::SimScreens::make(1, {{0, 0}, {1440, 900}}),
        sim::SimScreens::make(std::nullopt, {{1440, 0}, {800, 600}}),
        sim::SimScreens::make(3, {{-1280, 0}, {1280, 1024}}),
        sim::SimScreens::make(3, {{0, 900}, {100, 100}}),
    };
    EXPECT_EQ(screenForDisplayId(screens, 3)->frame.minX(), -1280);  // the first with that number
    EXPECT_FALSE(screenForDisplayId(screens, 2).has_value());
    EXPECT_FALSE(displayId(screens[1]).has_value());
    EXPECT_EQ(screenContainingPoint(screens, {1500, 10})->frame.minX(), 1440);
    // Neighbouring screens share the edge x = 0, which belongs to the main one; -1 is already on
    // the left screen.
    EXPECT_EQ(screenContainingPoint(screens, {-1, 0})->frame.minX(), -1280);
    EXPECT_EQ(screenContainingPoint(screens, {50, 900})->frame.minY(),
              900);  // top edge of the main one is out
    // The upper edge of the topmost screen has no neighbour to take the point, so nothing is
    // found.
    EXPECT_FALSE(screenContainingPoint(screens, {50, 1000}).has_value());
}

}  // namespace
}  // namespace qvt
