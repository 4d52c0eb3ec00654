// The window coordinator's own requests over its panels: which display shows a web view, bringing a
// panel to the front, and following a settings change.
#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

using WindowCoordinatorTest = CoordinatorTest;

TEST_F(WindowCoordinatorTest, TellsTheDisplayOfEachTaskbarsWebView) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    mac.runtime.runUntilIdle();
    // Opening the taskbar kind once gives a panel on each of the two displays. Checking both ids
    // catches a lookup that gives the same display for either view.
    for (std::uint32_t display : {1u, 2u}) {
        auto view = WindowCoordinator::firstWebView(taskbar(display));
        ASSERT_TRUE(view);
        EXPECT_EQ(coordinator->displayIdOfWebView(*view), display);
    }
    sim::SimWebView stranger;
    EXPECT_EQ(coordinator->displayIdOfWebView(stranger), std::nullopt)
        << "a view in no panel is on no display";
}

TEST_F(WindowCoordinatorTest, BringsOnlyAnOpenPanelToTheFrontAndActivatesTheApplication) {
    // Asking for a panel that is not open must not create it or activate the application;
    // bringToFront just returns false.
    EXPECT_FALSE(coordinator->bringToFront(WindowCase::settings));
    EXPECT_FALSE(mac.panels.isActive());
    EXPECT_FALSE(coordinator->status(WindowCase::settings).exists);

    ASSERT_TRUE(coordinator->open(WindowCase::settings).ok());
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(coordinator->bringToFront(WindowCase::settings));
    EXPECT_TRUE(mac.panels.isActive());
    auto panel = coordinator->window(WindowCase::settings);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->panel().isKeyWindow()) << "the settings window can become key, so it does";
    auto status = coordinator->status(WindowCase::settings);
    EXPECT_TRUE(status.exists && status.isVisible && status.isKey);
}

TEST_F(WindowCoordinatorTest, APanelThatCannotBeShownIsLoggedAndLeftClosed) {
    mac.screens.setScreens({});
    // Pending work runs first, so the empty screen list has taken effect before open asks for a
    // display.
    mac.runtime.runUntilIdle();
    auto opened = coordinator->open(WindowCase::taskbar);
    // The failure shows in three places: the returned code, an error line in the log, and
    // bringToFront still finding no panel.
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, WindowCoordinator::kNoDisplay);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "window not opened kind=taskbar"));
    EXPECT_FALSE(coordinator->bringToFront(WindowCase::taskbar));
}

TEST_F(WindowCoordinatorTest, SettingsChangesReachThePanels) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    mac.runtime.runUntilIdle();
    // The height is saved as a number because the same taskbar is measured again after the
    // relayout. Comparing with it keeps the exact sizes out of this test.
    double before = taskbar(1).frame().size.height;
    set("taskbar.size", "large");
    coordinator->relayoutWindows();
    EXPECT_GT(taskbar(1).frame().size.height, before);
}

}  // namespace
}  // namespace qvt
