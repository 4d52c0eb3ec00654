#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

class TaskbarAutoHideTest : public CoordinatorTest {
protected:
    void SetUp() override {
        CoordinatorTest::SetUp();
        set("taskbar.autoHide", true);
        mac.panels.setMouseLocation({700, 1});  // in the reveal strip of display 1
        ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    }
    // Runs the timer for `seconds` of virtual time.
    void advance(double seconds) { mac.runtime.advance(seconds); }
};

TEST_F(TaskbarAutoHideTest, OneTimerRunsOnlyWhileOpenAndOn) {
    EXPECT_TRUE(coordinator->taskbar().taskbarAutoHide().hasTimer());
    coordinator->updateTaskbarAutoHide();
    WindowCoordinatorProbe::autoHide(*coordinator).startTimer();
    ASSERT_EQ(mac.runtime.timerRecords().size(), 1u);
    EXPECT_EQ(mac.runtime.timerRecords()[0].interval, 0.08);
    EXPECT_EQ(mac.runtime.timerRecords()[0].tolerance, 0.02);

    coordinator->close(WindowCase::taskbar);
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hasTimer());
    coordinator->updateTaskbarAutoHide();
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hasTimer());
}

TEST_F(TaskbarAutoHideTest, HidesNoSoonerThanAQuarterSecondAfterThePointerLeft) {
    // The pointer in the strip shows display 1's panel; display 2's has no reason to show.
    EXPECT_TRUE(taskbar(1).isVisible());
    mac.panels.setMouseLocation({700, 500});
    advance(0.08);  // the first tick that finds it gone sets the deadline and hides nothing
    EXPECT_TRUE(taskbar(1).isVisible());
    EXPECT_DOUBLE_EQ(coordinator->taskbar().taskbarAutoHide().hideDeadlines().at(1), 0.08 + 0.25);
    advance(0.24);  // 0.32 s: 0.24 s after that tick
    EXPECT_TRUE(taskbar(1).isVisible());
    advance(0.08);  // 0.40 s: past the deadline
    EXPECT_FALSE(taskbar(1).isVisible());
    EXPECT_TRUE(taskbar(1).ignoresMouseEvents());
    EXPECT_EQ(taskbar(1).alphaValue(), 1);  // hiding keeps alpha and frame
    EXPECT_EQ(taskbar(1).frame(), (Rect{{0, 0}, {1440, 48}}));
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hideDeadlines().contains(1));
}

TEST_F(TaskbarAutoHideTest, ReturningBeforeTheDeadlineCancelsTheHide) {
    mac.panels.setMouseLocation({700, 500});
    advance(0.16);
    EXPECT_TRUE(coordinator->taskbar().taskbarAutoHide().hideDeadlines().contains(1));
    mac.panels.setMouseLocation({700, 30});  // over the visible panel
    advance(0.08);
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hideDeadlines().contains(1));
    mac.panels.setMouseLocation({700, 500});
    advance(0.16);
    EXPECT_TRUE(taskbar(1).isVisible());  // a fresh 0.25 s from the new departure
}

TEST_F(TaskbarAutoHideTest, TouchingTheBottomEdgeRevealsAtTheNextTick) {
    mac.panels.setMouseLocation({700, 500});
    advance(0.4);
    ASSERT_FALSE(taskbar(1).isVisible());
    mac.panels.setMouseLocation({700, 30});  // over where the hidden panel stands: not enough
    advance(0.08);
    EXPECT_FALSE(taskbar(1).isVisible());
    mac.panels.setMouseLocation({700, 2});  // just above the 2-point strip
    advance(0.08);
    EXPECT_FALSE(taskbar(1).isVisible());
    mac.panels.setMouseLocation({700, 1.5});
    advance(0.08);
    EXPECT_TRUE(taskbar(1).isVisible());
    EXPECT_FALSE(taskbar(1).ignoresMouseEvents());
}

TEST_F(TaskbarAutoHideTest, DockThemesHideWhenThePointerWaitsInTheGapBelowThem) {
    set("taskbar.theme", "macosDock");
    coordinator->relayoutWindows();
    coordinator->updateTaskbarAutoHide();
    mac.panels.setMouseLocation({700, 8});  // between the strip and the panel's bottom (14)
    advance(0.4);
    EXPECT_FALSE(taskbar(1).isVisible());
}

TEST_F(TaskbarAutoHideTest, AVisibleFlyoutKeepsItsDisplaysTaskbar) {
    mac.panels.setMouseLocation({1500, 500});  // on display 2, so search opens there
    ASSERT_TRUE(coordinator->open(WindowCase::search).ok());
    ASSERT_EQ(coordinator->window(WindowCase::search)->panel().screen()->displayNumber(), 2u);
    advance(1.0);
    EXPECT_TRUE(taskbar(2).isVisible());
    EXPECT_FALSE(taskbar(1).isVisible());
    EXPECT_EQ(coordinator->flyoutDisplayIds(), (std::set<std::uint32_t>{2}));

    // The settings window does not count.
    coordinator->close(WindowCase::search);
    ASSERT_TRUE(coordinator->open(WindowCase::settings).ok());
    advance(1.0);
    EXPECT_FALSE(taskbar(2).isVisible());
    EXPECT_TRUE(coordinator->flyoutDisplayIds().empty());
}

TEST_F(TaskbarAutoHideTest, TurningItOffRevealsEveryPanelAtOnce) {
    mac.panels.setMouseLocation({700, 500});
    advance(1.0);
    ASSERT_FALSE(taskbar(1).isVisible());
    ASSERT_FALSE(taskbar(2).isVisible());
    set("taskbar.autoHide", false);
    coordinator->relayoutWindows();
    coordinator->updateTaskbarAutoHide();
    EXPECT_FALSE(coordinator->taskbar().taskbarAutoHide().hasTimer());
    EXPECT_TRUE(coordinator->taskbar().taskbarAutoHide().hideDeadlines().empty());
    for (std::uint32_t d : {1u, 2u}) {
        EXPECT_TRUE(taskbar(d).isVisible());
        EXPECT_FALSE(taskbar(d).ignoresMouseEvents());
    }
    // A tick that still comes does nothing while auto-hide is off.
    WindowCoordinatorProbe::autoHide(*coordinator).tick();
    EXPECT_TRUE(taskbar(1).isVisible());
}

TEST_F(TaskbarAutoHideTest, TicksOrderPanelsOnlyWhenTheirVisibilityChanges) {
    auto panel =
        std::dynamic_pointer_cast<sim::SimPanel>(coordinator->taskbarWindows().at(1)->platformPanel());
    auto fronted = [&] {
        return std::count(panel->history().begin(), panel->history().end(), "orderFrontRegardless");
    };
    auto before = fronted();
    advance(0.8);  // ten ticks with the pointer in the strip
    EXPECT_EQ(fronted(), before);
}

}  // namespace
}  // namespace qvt
