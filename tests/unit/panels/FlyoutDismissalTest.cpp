// Flyouts closing by themselves: outside clicks with their grace periods and anchors, losing key
// status, and the pointer leaving the app-window popup.
#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

class FlyoutDismissalTest : public FlyoutTest {
protected:
    // The coordinator hands out null once a flyout is gone. Notifications still count as open
    // while their closing transition runs.
    bool isOpen(WindowCase kind) { return coordinator->window(kind) != nullptr; }

    // A press at a global point: into one of our panels, or else into another application.
    void press(Point at, EventType type = EventType::leftMouseDown) {
        // Some flyouts react to a click a turn later, so the queue is drained before the caller
        // checks the outcome. A test for an immediate close posts the event itself.
        mac.panels.postMouseEvent(type, at);
        mac.runtime.runUntilIdle();
    }
    // Leaves the queue alone, so that the test decides how much time passes between two moves.
    void moveTo(Point at) { mac.panels.postMouseEvent(EventType::mouseMoved, at); }

    // Gathers what a display's taskbar page was told about closings since that page was made.
    std::vector<JSONValue::Object> closes(std::uint32_t display) {
        std::vector<JSONValue::Object> found;
        for (auto& [type, payload] : events(*simWebView(taskbar(display))))
            if (type == "window.close") found.push_back(payload);
        return found;
    }

    static constexpr Point kDesktop{1300, 800};  // display 1, over no panel of ours
};

TEST_F(FlyoutDismissalTest, StartIgnoresOutsideClicksForItsGracePeriodAndClicksOnItsButton) {
    open(WindowCase::start);
    // Set through the probe because no page anchors the flyout here; it covers the press at (10,
    // 10) below.
    slot(WindowCase::start).buttonAnchorFrame = Rect{{0, 0}, {48, 48}};
    mac.runtime.advance(0.5);
    press(kDesktop);
    EXPECT_TRUE(isOpen(WindowCase::start)) << "within 0.9 s of opening";
    // Brings the time since opening to 0.95 s, past the 0.9 s grace period, so that the next press
    // is spared because of the button alone.
    mac.runtime.advance(0.45);
    press({10, 10});  // the start button, on the taskbar
    EXPECT_TRUE(isOpen(WindowCase::start));
    press(kDesktop);
    EXPECT_FALSE(isOpen(WindowCase::start));
    for (std::uint32_t d : {1u, 2u})
        EXPECT_EQ(closes(d), (std::vector<JSONValue::Object>{{{"window", "start"}}})) << d;
    // The event monitors must go with the flyout, or later clicks would still be handled for a
    // panel that has closed.
    EXPECT_EQ(mac.panels.localMonitorCount(), 0u);
    EXPECT_EQ(mac.panels.globalMonitorCount(), 0u);
}

TEST_F(FlyoutDismissalTest, DeferredMonitorsAreNotInstalledForAFlyoutThatClosedMeanwhile) {
    for (WindowCase kind : {WindowCase::start, WindowCase::search, WindowCase::taskbarOverflow}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        open(kind);
        coordinator->close(kind);
        // Long enough for the postponed installation to have happened, had the close not called it
        // off.
        mac.runtime.advance(1.0);
        EXPECT_EQ(mac.panels.localMonitorCount(), 0u);
        EXPECT_EQ(mac.panels.globalMonitorCount(), 0u);
    }
    // Opening start twice within the deferral leaves one pair.
    open(WindowCase::start);
    mac.runtime.advance(0.2);
    open(WindowCase::start);
    mac.runtime.advance(1.0);
    EXPECT_EQ(mac.panels.localMonitorCount(), 1u);
    EXPECT_EQ(mac.panels.globalMonitorCount(), 1u);
}

TEST_F(FlyoutDismissalTest, SearchClosesOnARightClickInAnotherApplicationButNotOnItsOwnContent) {
    auto search = open(WindowCase::search);
    // Search puts its monitors in after opening, so a turn has to pass before a click can be
    // noticed.
    mac.runtime.runUntilIdle();
    press({700, 300}, EventType::rightMouseDown);  // inside the search panel
    EXPECT_TRUE(isOpen(WindowCase::search));
    press(kDesktop, EventType::rightMouseDown);
    EXPECT_FALSE(isOpen(WindowCase::search));
    EXPECT_FALSE(search->panel().isVisible());
}

TEST_F(FlyoutDismissalTest, CalendarClosesAtOnceOnAClickInATaskbarWhateverTheAnchor) {
    auto calendar = open(WindowCase::calendar);
    // Posted without draining the queue, so that a close put off to a later turn would show up as
    // a failure below.
    mac.panels.postMouseEvent(EventType::leftMouseDown, calendar->panel().frame().center());
    EXPECT_TRUE(isOpen(WindowCase::calendar));
    mac.panels.postMouseEvent(EventType::leftMouseDown, {1400, 20});  // the taskbar's clock
    EXPECT_FALSE(isOpen(WindowCase::calendar)) << "closed synchronously, in the local monitor";
}

TEST_F(FlyoutDismissalTest, QuickSettingsWaitsForItsPageAndItsGracePeriod) {
    auto panel = open(WindowCase::quickSettings);
    // This press also drains the queue, which is what adds the page that is looked up next.
    press(kDesktop);
    EXPECT_TRUE(isOpen(WindowCase::quickSettings)) << "still loading";
    auto view = simWebView(panel->panel());
    ASSERT_NE(view, nullptr) << "the page is added a turn after showing";
    // The end of loading reveals the page and starts the grace period: the press at 0.1 s is
    // ignored and the one at 0.4 s closes the flyout, the limit being 0.35 s.
    view->finishNavigation();
    EXPECT_TRUE(slot(WindowCase::quickSettings).isReady);
    mac.runtime.advance(0.1);
    press(kDesktop);
    EXPECT_TRUE(isOpen(WindowCase::quickSettings)) << "within 0.35 s of the reveal";
    mac.runtime.advance(0.3);
    press(kDesktop);
    EXPECT_FALSE(isOpen(WindowCase::quickSettings));
}

TEST_F(FlyoutDismissalTest, QuickSettingsStaysWhenATaskbarTakesKeyAndClosesForAnotherApplication) {
    set("taskbar.nonActivating", false);
    // Applies the setting, so that the taskbar can become key and take that status from the
    // flyout.
    coordinator->relayoutWindows();
    auto panel = open(WindowCase::quickSettings);
    mac.runtime.runUntilIdle();
    simWebView(panel->panel())->finishNavigation();
    // Carries the flyout past its grace period, so that staying open below is owed to the taskbar
    // and not to the timing.
    mac.runtime.advance(0.5);
    ASSERT_TRUE(panel->panel().isKeyWindow());
    taskbar(1).makeKeyAndOrderFront();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(isOpen(WindowCase::quickSettings));
    // Key status is given back first, so that the next loss is due to the other application alone.
    panel->panel().makeKeyAndOrderFront();
    mac.panels.activateOtherApplication();
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(isOpen(WindowCase::quickSettings));
}

TEST_F(FlyoutDismissalTest, LanguageAndTrayCloseWhenTheyStopBeingKey) {
    for (WindowCase kind : {WindowCase::language, WindowCase::tray}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        open(kind);
        mac.panels.activateOtherApplication();
        // Losing key status is handled in a later turn, so the close shows after the queue has
        // run.
        mac.runtime.runUntilIdle();
        EXPECT_FALSE(isOpen(kind));
    }
}

TEST_F(FlyoutDismissalTest, AppWindowPopupClosesWhenThePointerStaysAwayLongerThanItsGrace) {
    // Set before opening, because the popup is centred on the pointer: 700 - 180 = 520. Fatal if
    // the frame differs, since the points used below depend on it.
    mac.panels.setMouseLocation({700, 20});
    auto popup = open(WindowCase::taskbarAppWindows);
    slot(WindowCase::taskbarAppWindows).buttonAnchorFrame = Rect{{680, 0}, {40, 48}};
    ASSERT_EQ(popup->panel().frame(), (Rect{{520, 48}, {360, 320}}));

    moveTo(kDesktop);
    mac.runtime.advance(0.1);
    // Coming back after 0.1 s calls off the pending close; the 0.5 s that follow would otherwise
    // be more than enough for it.
    moveTo({700, 200});  // back over the popup: its own window, seen locally
    mac.runtime.advance(0.5);
    EXPECT_TRUE(isOpen(WindowCase::taskbarAppWindows));

    moveTo(kDesktop);
    // The popup is still there 0.17 s after the pointer left and gone at 0.18 s, which pins the
    // grace period between the two.
    mac.runtime.advance(0.17);
    EXPECT_TRUE(isOpen(WindowCase::taskbarAppWindows));
    mac.runtime.advance(0.01);
    EXPECT_FALSE(isOpen(WindowCase::taskbarAppWindows));
    for (std::uint32_t d : {1u, 2u})
        EXPECT_EQ(closes(d), (std::vector<JSONValue::Object>{{{"window", "taskbarAppWindows"}}})) << d;
    EXPECT_EQ(mac.panels.globalMonitorCount(), 0u);
}

// Checks from pointer moves come at most once per 1/30 s; the last move before the pointer rests
// must still be looked at, however soon it followed the one before.
TEST_F(FlyoutDismissalTest, AppWindowPopupSeesAPointerThatLeftRightAfterAnotherMove) {
    mac.panels.setMouseLocation({700, 20});
    open(WindowCase::taskbarAppWindows);
    slot(WindowCase::taskbarAppWindows).buttonAnchorFrame = Rect{{680, 0}, {40, 48}};

    moveTo({700, 200});  // over the popup: checked
    moveTo(kDesktop);    // away at the same instant: too soon for a check of its own
    // Covers both the postponed check and the grace period that starts with it.
    mac.runtime.advance(1.0);
    EXPECT_FALSE(isOpen(WindowCase::taskbarAppWindows));
}

TEST_F(FlyoutDismissalTest, AppWindowPopupSeesAPointerThatCameBackRightAfterLeaving) {
    mac.panels.setMouseLocation({700, 20});
    open(WindowCase::taskbarAppWindows);
    slot(WindowCase::taskbarAppWindows).buttonAnchorFrame = Rect{{680, 0}, {40, 48}};

    moveTo(kDesktop);
    moveTo({700, 200});  // back over the popup before a check could see it leave
    // The postponed check has to look at where the pointer is by then; judging by the earlier move
    // would close the popup under it.
    mac.runtime.advance(1.0);
    EXPECT_TRUE(isOpen(WindowCase::taskbarAppWindows));
}

TEST_F(FlyoutDismissalTest, NotificationsCloseOnAClickOutsideTheirFrame) {
    auto notifications = open(WindowCase::notifications);
    press({1200, 500});  // inside: the panel stands at the right edge
    EXPECT_TRUE(isOpen(WindowCase::notifications));
    auto view = simWebView(notifications->panel());
    // Aimed at the left side because kDesktop, at x 1300, falls inside this panel, which spans
    // 1060 to 1440.
    press({100, 500});
    EXPECT_EQ(eventTypes(*view), (std::vector<std::string>{"window.closeRequested"}));
    // The page is asked to close first and gets time for its transition, so the panel goes 0.32 s
    // later and not with the click.
    mac.runtime.advance(0.32);
    EXPECT_FALSE(isOpen(WindowCase::notifications));
}

TEST_F(FlyoutDismissalTest, EveryTaskbarHearsOfTheCloseWhileThePanelIsStillShown) {
    for (WindowCase kind : {WindowCase::search, WindowCase::start, WindowCase::notifications}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        auto panel = open(kind);
        std::vector<bool> shownWhenTold;
        for (std::uint32_t d : {1u, 2u}) {
            // The hook runs as a script reaches the taskbar's page and notes whether the flyout is
            // visible at that moment.
            simWebView(taskbar(d))->onEvaluate = [&](const std::string&) {
                shownWhenTold.push_back(panel->panel().isVisible());
            };
        }
        coordinator->close(kind);
        // Needed for notifications, which tell the taskbars after their transition; the other two
        // have closed by now.
        mac.runtime.advance(0.32);
        // Two entries mean one message per taskbar, both sent before the panel was hidden.
        EXPECT_EQ(shownWhenTold, (std::vector<bool>{true, true}));
        EXPECT_FALSE(panel->panel().isVisible());
        // The hooks refer to locals of this loop pass, so they are removed before those go out of
        // scope.
        for (std::uint32_t d : {1u, 2u}) simWebView(taskbar(d))->onEvaluate = nullptr;
    }
}

}  // namespace
}  // namespace qvt

