/*
 * Checks that the coordinator keeps its taskbar panels, one per numbered display, in step with the
 * displays and the settings. A test opens the taskbar, changes a setting or the simulated screens,
 * and has the change applied through relayoutWindows or by running the main queue. It then reads
 * back the panels, their frames and the values recorded per display, all keyed by display number.
 * Panels that are about to be dropped are held by pointer first, because the coordinator's map no
 * longer leads to them afterwards.
 */
#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

// The taskbar is still closed when a test starts, so settings can be put in place before any panel
// is built.
class TaskbarPanelsTest : public CoordinatorTest {};

TEST_F(TaskbarPanelsTest, OpeningShowsOnePanelPerDisplayAtTheBottom) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    ASSERT_EQ(coordinator->taskbarWindows().size(), 2u);
    EXPECT_EQ(taskbar(1).frame(), (Rect{{0, 0}, {1440, 48}}));
    // Frames are in global coordinates: display 2 begins at x 1440, where display 1 ends, and its
    // panel spans its full width of 1920.
    EXPECT_EQ(taskbar(2).frame(), (Rect{{1440, 0}, {1920, 48}}));
    for (std::uint32_t d : {1u, 2u}) {
        EXPECT_TRUE(taskbar(d).isVisible());
        EXPECT_EQ(taskbar(d).screen()->displayNumber(), d);
        EXPECT_FALSE(taskbar(d).ignoresMouseEvents());
        EXPECT_EQ(coordinator->taskbar().taskbarWindowThemes().at(d), TaskbarTheme::win11);
    }
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hasTimer());
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 48);
}

TEST_F(TaskbarPanelsTest, OnlyTheMainDisplayWhenNotShownOnAll) {
    set("taskbar.showOnAllDisplays", false);
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    ASSERT_EQ(coordinator->taskbarWindows().size(), 1u);
    EXPECT_EQ(taskbar(1).frame(), (Rect{{0, 0}, {1440, 48}}));
    // Display 2 exists but has no panel, so no height is reserved on it.
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(2)), 0);

    set("taskbar.showOnAllDisplays", true);
    coordinator->relayoutWindows();
    ASSERT_EQ(coordinator->taskbarWindows().size(), 2u);
    EXPECT_TRUE(taskbar(2).isVisible());

    set("taskbar.showOnAllDisplays", false);
    // Fetched before the relayout, which erases entry 2 from the map; the held pointer lets the
    // test see that the panel was also taken off screen.
    auto second = coordinator->taskbarWindows().at(2)->platformPanel();
    coordinator->relayoutWindows();
    EXPECT_EQ(coordinator->taskbarWindows().size(), 1u);
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(coordinator->taskbar().taskbarWindowThemes().contains(2));
}

TEST_F(TaskbarPanelsTest, DisplaysAddedOrRemovedFollowAtTheNextSynchronisation) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    // Values are planted for both displays through the probe, to tell which of them the removal of
    // display 2 clears.
    WindowCoordinatorProbe::overflowHeights(*coordinator) = {{1, 300}, {2, 200}};
    WindowCoordinatorProbe::centerOverflowIds(*coordinator) = {{2, {"a"}}};
    auto second = coordinator->taskbarWindows().at(2)->platformPanel();

    mac.screens.removeScreen(2);
    EXPECT_EQ(coordinator->taskbarWindows().size(), 2u);  // the change arrives through the main queue
    mac.runtime.runUntilIdle();
    EXPECT_EQ(coordinator->taskbarWindows().size(), 1u);
    EXPECT_FALSE(second->isVisible());
    // Only the entry of the removed display goes; display 1 keeps its 300.
    EXPECT_EQ(coordinator->taskbar().taskbarOverflowHeights(), (std::map<std::uint32_t, double>{{1, 300}}));
    EXPECT_EQ(WindowCoordinatorProbe::centerOverflowIds(*coordinator).size(), 1u);  // never pruned

    // This screen has a negative origin. Its panel must sit at the screen's own lower left corner,
    // (-1280, -124), and not at y 0.
    mac.screens.addScreen(sim::SimScreens::make(3, {{-1280, -124}, {1280, 1024}}));
    mac.screens.addScreen(sim::SimScreens::make(std::nullopt, {{0, 900}, {800, 600}}));
    mac.runtime.runUntilIdle();
    // Displays 1 and 3 make up the two.
    ASSERT_EQ(coordinator->taskbarWindows().size(), 2u);  // the screen without a number gets none
    EXPECT_EQ(taskbar(3).frame(), (Rect{{-1280, -124}, {1280, 48}}));
    EXPECT_TRUE(taskbar(3).isVisible());
}

TEST_F(TaskbarPanelsTest, SynchronisingAloneShowsNothing) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    mac.screens.addScreen(sim::SimScreens::make(3, {{0, 900}, {1440, 900}}));  // observers run later
    // Synchronising creates the panel for display 3 but leaves it hidden; the relayout below is
    // what brings it on screen.
    coordinator->taskbar().syncTaskbarWindows();
    EXPECT_FALSE(taskbar(3).isVisible());
    EXPECT_TRUE(taskbar(1).isVisible());
    coordinator->relayoutWindows();
    EXPECT_TRUE(taskbar(3).isVisible());
}

TEST_F(TaskbarPanelsTest, ThemeChangeRebuildsEveryPanelWithANewWebView) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    auto oldPanel = coordinator->taskbarWindows().at(1)->platformPanel();
    // The count tells a rebuild from a move: it stays put when panels are kept and grows by one
    // for each panel rebuilt.
    auto webViewsBefore = mac.webViews.madeCount();

    coordinator->relayoutWindows();  // nothing changed: the panels stay
    EXPECT_EQ(coordinator->taskbarWindows().at(1)->platformPanel(), oldPanel);
    EXPECT_EQ(mac.webViews.madeCount(), webViewsBefore);

    set("taskbar.theme", "macosDock");
    coordinator->relayoutWindows();
    EXPECT_NE(coordinator->taskbarWindows().at(1)->platformPanel(), oldPanel);
    EXPECT_FALSE(oldPanel->isVisible());
    EXPECT_EQ(mac.webViews.madeCount(), webViewsBefore + 2);
    // The dock is 920 wide and centred: (1440 - 920) / 2 = 260 on display 1, and 1440 + (1920 -
    // 920) / 2 = 1940 on display 2. It floats 14 above the bottom edge.
    EXPECT_EQ(taskbar(1).frame(), (Rect{{260, 14}, {920, 48}}));
    EXPECT_EQ(taskbar(2).frame(), (Rect{{1940, 14}, {920, 48}}));
    EXPECT_TRUE(taskbar(1).isVisible());
    // The reserved height includes the gap below the dock: 48 + 14 = 62. With the large size
    // further down it is 56 + 14 = 70.
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 62);
    EXPECT_EQ(coordinator->taskbar().taskbarWindowThemes().at(2), TaskbarTheme::macosDock);
    EXPECT_EQ(stack(taskbar(1)).front(), "TaskbarBlurBackgroundView");

    // A size change only moves the panels.
    auto rebuilt = coordinator->taskbarWindows().at(1)->platformPanel();
    set("taskbar.size", "large");
    coordinator->relayoutWindows();
    EXPECT_EQ(coordinator->taskbarWindows().at(1)->platformPanel(), rebuilt);
    EXPECT_EQ(taskbar(1).frame(), (Rect{{260, 14}, {920, 56}}));
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 70);
}

TEST_F(TaskbarPanelsTest, NonActivatingChangeSwapsThePanelClass) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    // Whether a panel can become key tells the two classes apart, so the change is visible without
    // looking at types.
    EXPECT_FALSE(taskbar(1).canBecomeKeyWindow());
    set("taskbar.nonActivating", false);
    coordinator->relayoutWindows();
    EXPECT_TRUE(taskbar(1).canBecomeKeyWindow());
    EXPECT_TRUE(taskbar(2).canBecomeKeyWindow());
    set("taskbar.nonActivating", true);
    coordinator->relayoutWindows();
    EXPECT_FALSE(taskbar(1).canBecomeKeyWindow());
}

TEST_F(TaskbarPanelsTest, ReservedHeightIsZeroOnAScreenWithoutAPanel) {
    // The loop leaves the last theme, macosDock, in force. That is why the opened taskbar below
    // reserves 48 plus the gap of 14.
    for (const char* theme : {"win11", "islandDock", "macosDock"}) {
        set("taskbar.theme", theme);
        EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 0) << theme;
    }
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 48 + 14);
    // A screen without a display number can match no panel, so it reserves nothing even while the
    // taskbar is open.
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(sim::SimScreens::make(std::nullopt, {{0, 0}, {10, 10}})), 0);
    coordinator->close(WindowCase::taskbar);
    EXPECT_EQ(coordinator->taskbar().taskbarReservedHeight(screen(1)), 0);
}

TEST_F(TaskbarPanelsTest, ClosingOrdersOutSilentlyAndKeepsTheRecordedThemes) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    auto first = coordinator->taskbarWindows().at(1)->platformPanel();
    // Held so that its received events can still be read once the panel is gone from the map; an
    // empty list means the page was told nothing.
    auto view = simWebView(*first);
    WindowCoordinatorProbe::overflowHeights(*coordinator) = {{1, 300}};
    coordinator->close(WindowCase::taskbar);
    EXPECT_FALSE(coordinator->taskbar().isTaskbarOpen());
    EXPECT_TRUE(coordinator->taskbarWindows().empty());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(events(*view).empty());
    EXPECT_EQ(coordinator->taskbar().taskbarWindowThemes().size(), 2u);
    // Unlike the removal of a display, closing does not clear the values recorded per display.
    EXPECT_EQ(coordinator->taskbar().taskbarOverflowHeights().size(), 1u);

    // Closed, the taskbar ignores relayouts and display changes.
    coordinator->relayoutWindows();
    mac.screens.addScreen(sim::SimScreens::make(3, {{0, 900}, {10, 10}}));
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(coordinator->taskbarWindows().empty());
}

TEST_F(TaskbarPanelsTest, NoDisplayMeansOpeningFailsButTheTaskbarFollowsLaterDisplays) {
    mac.screens.setScreens({});
    mac.runtime.runUntilIdle();
    // The call fails, yet the taskbar counts as open from here on: display 7, added below, gets a
    // visible panel without a second open.
    auto opened = coordinator->open(WindowCase::taskbar);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, WindowCoordinator::kNoDisplay);
    EXPECT_FALSE(coordinator->open(WindowCase::search).ok());
    // A flyout that fails to open must leave no window registered behind it.
    EXPECT_EQ(coordinator->window(WindowCase::search), nullptr);

    mac.screens.addScreen(sim::SimScreens::make(7, {{0, 0}, {1280, 800}}));
    mac.runtime.runUntilIdle();
    ASSERT_EQ(coordinator->taskbarWindows().size(), 1u);
    EXPECT_TRUE(taskbar(7).isVisible());
}

TEST_F(TaskbarPanelsTest, PanelUnderTheMouseOrTheFirstOne) {
    EXPECT_EQ(coordinator->taskbar().taskbarWindowUnderMouse(), nullptr);
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    // x 2000 lies on display 2, which runs from 1440 to 3360; the pointer need not be over the
    // panel itself.
    mac.panels.setMouseLocation({2000, 500});
    EXPECT_EQ(coordinator->taskbar().taskbarWindowUnderMouse(), coordinator->taskbarWindows().at(2));
    mac.panels.setMouseLocation({-50, 500});  // on no screen
    EXPECT_EQ(coordinator->taskbar().taskbarWindowUnderMouse(), coordinator->taskbarWindows().at(1));

    // The taskbar asked for by one of its own web views is that web view's panel.
    auto secondView = WindowCoordinator::firstWebView(taskbar(2));
    // The pointer is still at x -50, which alone would give display 1's panel. The asking web view
    // therefore takes precedence over the mouse.
    EXPECT_EQ(coordinator->window(WindowCase::taskbar, secondView), coordinator->taskbarWindows().at(2));
    // A web view in no window gets the panel under the mouse.
    auto loose = host->makeWebView(WindowCase::search, bridge);
    mac.panels.setMouseLocation({100, 100});
    EXPECT_EQ(coordinator->window(WindowCase::taskbar, loose), coordinator->taskbarWindows().at(1));
}

TEST_F(TaskbarPanelsTest, TeardownStopsObserversAndTheTimer) {
    set("taskbar.autoHide", true);
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    EXPECT_EQ(mac.screens.observerCount(), 1u);
    // The test's own pointer keeps the panel alive after the coordinator is destroyed, so its
    // visibility can still be checked.
    auto panel = coordinator->taskbarWindows().at(1)->platformPanel();
    coordinator.reset();
    EXPECT_EQ(mac.screens.observerCount(), 0u);
    // Away from the bottom edge, a timer that was still running would hide the panel well within
    // the second that follows.
    mac.panels.setMouseLocation({700, 500});
    mac.runtime.advance(1.0);  // no tick of a gone coordinator
    EXPECT_TRUE(panel->isVisible());
}

}  // namespace
}  // namespace qvt
