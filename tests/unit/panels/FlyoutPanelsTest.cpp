/*
 * Takes flyouts on the simulated Mac through their life: placing and showing, opening again,
 * closing, following a relayout and giving the keyboard to their page. The pointer is put on
 * display 1 and the taskbar opened first, because a flyout takes its screen from the pointer or
 * the asking page, and the taskbars' pages are told when it closes. Tests then compare panel
 * frames and read the events back from the scripts the web views collected. Steps that happen a
 * turn later or after a delay need runUntilIdle or advance before they can be checked.
 */
#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

class FlyoutPanelsTest : public CoordinatorTest {
protected:
    void SetUp() override {
        // The base makes the screens and the coordinator, which the lines below already use.
        CoordinatorTest::SetUp();
        mac.panels.setMouseLocation({700, 500});
        ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    }
};

TEST_F(FlyoutPanelsTest, OpenPlacesAndShowsEachKindOnTheScreenUnderThePointer) {
    struct Case {
        WindowCase kind;
        Rect frame;
        bool activates;
    };
    // Three rules give these frames on the 1440 x 900 screen. Search is centred on the width,
    // (1440 - 750) / 2 = 345; settings and the security dialog are centred both ways. Calendar,
    // quick settings, language and tray keep 12 points from the right edge, as in 1440 - 750 - 12
    // = 678. Notifications fill the height above the 48-point band, 900 - 48 = 852.
    const Case cases[] = {
        {WindowCase::taskbarAppWindows, {{520, 48}, {360, 320}}, false},
        {WindowCase::start, {{0, 48}, {680, 720}}, true},
        {WindowCase::search, {{345, 48}, {750, 550}}, true},
        {WindowCase::calendar, {{678, 60}, {750, 450}}, true},
        {WindowCase::quickSettings, {{1008, 60}, {420, 720}}, true},
        {WindowCase::language, {{1108, 48}, {320, 240}}, true},
        {WindowCase::tray, {{1268, 48}, {160, 160}}, true},
        {WindowCase::notifications, {{1060, 48}, {380, 852}}, false},
        {WindowCase::securityDialog, {{460, 90}, {520, 720}}, true},
        {WindowCase::settings, {{160, 80}, {1120, 740}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        // The counter runs on from case to case, so what counts is its growth during this opening.
        int activations = mac.panels.activationCount();
        ASSERT_TRUE(coordinator->open(c.kind).ok());
        auto panel = coordinator->window(c.kind);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->panel().isVisible());
        EXPECT_EQ(panel->panel().frame(), c.frame);
        EXPECT_EQ(mac.panels.activationCount() > activations, c.activates);
        // Opening makes a panel key whenever it can be key, whether or not it activates the
        // application.
        EXPECT_EQ(panel->panel().isKeyWindow(), panel->panel().canBecomeKeyWindow());
    }
}

TEST_F(FlyoutPanelsTest, OpenPlacesEachKindOnTheSecondScreenWhenThePointerIsThere) {
    mac.panels.setMouseLocation({2000, 500});  // display 2: (1440, 0, 1920, 1080)
    // The same rules, moved by display 2's origin and measured on its size: search stands at 1440
    // + (1920 - 750) / 2 = 2025, notifications are 1080 - 48 = 1032 high, and the app-window popup
    // is centred on the pointer, 2000 - 180 = 1820.
    const std::pair<WindowCase, Rect> cases[] = {
        {WindowCase::taskbarAppWindows, {{1820, 48}, {360, 320}}},
        {WindowCase::start, {{1440, 48}, {680, 720}}},
        {WindowCase::search, {{2025, 48}, {750, 550}}},
        {WindowCase::calendar, {{2598, 60}, {750, 450}}},
        {WindowCase::quickSettings, {{2928, 60}, {420, 720}}},
        {WindowCase::language, {{3028, 48}, {320, 240}}},
        {WindowCase::tray, {{3188, 48}, {160, 160}}},
        {WindowCase::notifications, {{2980, 48}, {380, 1032}}},
        {WindowCase::securityDialog, {{2140, 180}, {520, 720}}},
        {WindowCase::settings, {{1840, 170}, {1120, 740}}},
    };
    for (const auto& [kind, frame] : cases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        ASSERT_TRUE(coordinator->open(kind).ok());
        EXPECT_EQ(coordinator->window(kind)->panel().frame(), frame);
    }
}

TEST_F(FlyoutPanelsTest, OpeningAnOpenFlyoutKeepsItsPanelAndWebView) {
    ASSERT_TRUE(coordinator->open(WindowCase::calendar).ok());
    auto first = coordinator->window(WindowCase::calendar);
    // Compared after the second opening, to show that no further web view was made and the page
    // keeps its state.
    auto made = mac.webViews.madeCount();
    mac.panels.setMouseLocation({2000, 500});
    ASSERT_TRUE(coordinator->open(WindowCase::calendar).ok());
    EXPECT_EQ(coordinator->window(WindowCase::calendar), first);
    EXPECT_EQ(mac.webViews.madeCount(), made);
    EXPECT_EQ(first->panel().frame(), (Rect{{3360 - 750 - 12, 60}, {750, 450}}));  // re-placed on display 2
}

TEST_F(FlyoutPanelsTest, ClosingTellsEveryTaskbarAndDropsThePanel) {
    ASSERT_TRUE(coordinator->open(WindowCase::search).ok());
    auto search = coordinator->window(WindowCase::search);
    // Fetched before the close, since the coordinator gives no access to the panel afterwards.
    auto searchView = simWebView(search->panel());
    coordinator->close(WindowCase::search);
    EXPECT_EQ(coordinator->window(WindowCase::search), nullptr);
    EXPECT_FALSE(search->panel().isVisible());
    for (std::uint32_t d : {1u, 2u}) {
        auto received = events(*simWebView(taskbar(d)));
        ASSERT_EQ(received.size(), 1u) << d;
        EXPECT_EQ(received[0].first, "window.close");
        EXPECT_EQ(received[0].second, (JSONValue::Object{{"window", "search"}}));
    }
    // Search's own page gets no warning, unlike that of notifications, which has a closing
    // transition to play.
    EXPECT_TRUE(events(*searchView).empty());

    // Closing again, or a kind never opened, tells nobody.
    coordinator->close(WindowCase::search);
    coordinator->close(WindowCase::language);
    EXPECT_EQ(events(*simWebView(taskbar(1))).size(), 1u);

    // The next opening builds a fresh panel that loads its page again.
    ASSERT_TRUE(coordinator->open(WindowCase::search).ok());
    // The old panel is still held in search, so its address cannot be used again and unequal
    // pointers do mean a new panel.
    EXPECT_NE(coordinator->window(WindowCase::search), search);
}

TEST_F(FlyoutPanelsTest, NotificationsCloseAfterTheirClosingTransitionUnlessReopened) {
    ASSERT_TRUE(coordinator->open(WindowCase::notifications).ok());
    auto panel = coordinator->window(WindowCase::notifications);
    auto view = simWebView(panel->panel());
    coordinator->close(WindowCase::notifications);
    // A second close during the transition must neither send the request again nor start the wait
    // anew.
    coordinator->close(WindowCase::notifications);
    // The page hears once that it is about to close, so it can play its closing transition.
    ASSERT_EQ(events(*view).size(), 1u);
    EXPECT_EQ(events(*view)[0].first, "window.closeRequested");
    EXPECT_EQ(events(*view)[0].second, (JSONValue::Object{{"window", "notifications"}}));
    EXPECT_TRUE(panel->panel().isVisible());
    // Still shown at 0.31 s and gone at 0.32 s, so the delay ends between the two. The taskbars
    // hear of the close once, and the coordinator drops the panel.
    mac.runtime.advance(0.31);
    EXPECT_TRUE(panel->panel().isVisible());
    mac.runtime.advance(0.01);
    EXPECT_FALSE(panel->panel().isVisible());
    EXPECT_EQ(coordinator->window(WindowCase::notifications), nullptr);
    EXPECT_EQ(eventTypes(*simWebView(taskbar(1))), (std::vector<std::string>{"window.close"}));

    ASSERT_TRUE(coordinator->open(WindowCase::notifications).ok());
    auto reopened = coordinator->window(WindowCase::notifications);
    coordinator->close(WindowCase::notifications);
    mac.runtime.advance(0.1);
    // Opening during the transition calls off the pending close and keeps the panel. The full
    // second that follows would let a leftover timer hide it.
    ASSERT_TRUE(coordinator->open(WindowCase::notifications).ok());
    mac.runtime.advance(1.0);
    EXPECT_EQ(coordinator->window(WindowCase::notifications), reopened);
    EXPECT_TRUE(reopened->panel().isVisible());
}

TEST_F(FlyoutPanelsTest, RelayoutFollowsTheTaskbarBand) {
    ASSERT_TRUE(coordinator->open(WindowCase::calendar).ok());
    ASSERT_TRUE(coordinator->open(WindowCase::notifications).ok());
    set("taskbar.theme", "macosDock");
    coordinator->relayoutWindows();
    // This theme raises the upper edge of the band by 14 points: the calendar goes from 60 to 74
    // and notifications from 48 to 62. Notifications also shrink to 900 - 62 = 838, so their top
    // stays at the screen's.
    EXPECT_EQ(coordinator->window(WindowCase::calendar)->panel().frame(), (Rect{{678, 74}, {750, 450}}));
    EXPECT_EQ(coordinator->window(WindowCase::notifications)->panel().frame(),
              (Rect{{1060, 62}, {380, 838}}));
}

TEST_F(FlyoutPanelsTest, SettingsWindowKeepsTheUsersFrameAcrossRelayouts) {
    ASSERT_TRUE(coordinator->open(WindowCase::settings).ok());
    // The reference is used across the relayouts, which is sound because they move this panel and
    // do not replace it.
    Panel& settingsPanel = coordinator->window(WindowCase::settings)->panel();
    settingsPanel.setFrame({{1500, 100}, {1300, 800}}, true);  // moved and resized onto display 2
    set("taskbar.size", "large");
    coordinator->relayoutWindows();
    // The frame lies wholly on display 2, so a relayout has no reason to touch it, even with
    // another taskbar size.
    EXPECT_EQ(settingsPanel.frame(), (Rect{{1500, 100}, {1300, 800}}));

    // Hanging off its screen's top, it is moved back onto it.
    settingsPanel.setFrame({{1500, 600}, {1300, 800}}, true);
    coordinator->relayoutWindows();
    EXPECT_EQ(settingsPanel.frame(), (Rect{{1500, 280}, {1300, 800}}));

    // When its screen goes, it is centred on one that is left.
    mac.panels.setMouseLocation({700, 500});
    mac.screens.removeScreen(2);
    // Runs the handling of the screen change, which does the moving here without a call to
    // relayoutWindows. The size also returns to 1120 x 740, so nothing is left of the user's
    // frame.
    mac.runtime.runUntilIdle();
    EXPECT_EQ(settingsPanel.frame(), (Rect{{160, 80}, {1120, 740}}));
}

TEST_F(FlyoutPanelsTest, SettingsWindowOpensOnTheScreenOfTheAskingPage) {
    // The pointer is still on display 1, so the frame on display 2 shows that the asking page
    // decides: 1440 + (1920 - 1120) / 2 = 1840.
    auto secondTaskbarView = WindowCoordinator::firstWebView(taskbar(2));
    ASSERT_TRUE(coordinator->open(WindowCase::settings, secondTaskbarView).ok());
    EXPECT_EQ(coordinator->window(WindowCase::settings)->panel().frame(), (Rect{{1840, 170}, {1120, 740}}));
}

TEST_F(FlyoutPanelsTest, PointerOverANonActivatingTaskbarReachesItsPage) {
    auto panel = coordinator->taskbarWindows().at(1)->platformPanel();
    auto view = simWebView(*panel);
    // The page counts y from its top, so 8 points above the bottom of the 48-point band arrive as
    // 48 - 8 = 40.
    mac.panels.sendEvent(panel, EventType::mouseEntered, {100, 8});
    mac.panels.sendEvent(panel, EventType::mouseMoved, {110, 8});
    mac.runtime.advance(0.01);
    mac.panels.sendEvent(panel, EventType::mouseMoved, {120, 8});  // within 1/30 s: dropped
    // The exit gets through although it comes within the interval that dropped the move before it;
    // if it were lost, the page would go on showing a hovered button.
    mac.panels.sendEvent(panel, EventType::mouseExited, {130, 8});
    // Longer than 1/30 s, so the next move is passed on again. Five events are sent in all and
    // four arrive.
    mac.runtime.advance(0.05);
    mac.panels.sendEvent(panel, EventType::mouseMoved, {140, 8});
    auto received = events(*view);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].second, (JSONValue::Object{{"phase", "enter"}, {"x", 100}, {"y", 40}}));
    EXPECT_EQ(received[1].second, (JSONValue::Object{{"phase", "move"}, {"x", 110}, {"y", 40}}));
    EXPECT_EQ(received[2].second, (JSONValue::Object{{"phase", "exit"}}));
    EXPECT_EQ(received[3].second, (JSONValue::Object{{"phase", "move"}, {"x", 140}, {"y", 40}}));
    for (auto& [type, payload] : received) EXPECT_EQ(type, "taskbar.pointer");

    set("taskbar.nonActivating", false);
    coordinator->relayoutWindows();
    // Fetched again after the relayout, as the page seen before already holds four events and
    // could not show an empty list.
    auto keyable = coordinator->taskbarWindows().at(1)->platformPanel();
    auto keyableView = simWebView(*keyable);
    mac.panels.sendEvent(keyable, EventType::mouseEntered, {1, 1});
    mac.panels.sendEvent(keyable, EventType::mouseMoved, {1, 1});
    EXPECT_TRUE(events(*keyableView).empty());
}

TEST_F(FlyoutPanelsTest, StartAndQuickSettingsShowTheirPlaceholderUntilTheirPageHasLoaded) {
    for (WindowCase kind : {WindowCase::start, WindowCase::quickSettings}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        // Both lists keep growing with each page that loads, so they are emptied to leave just
        // this kind's callback.
        ready.clear();
        readyAtScriptCount.clear();
        ASSERT_TRUE(coordinator->open(kind).ok());
        auto panel = coordinator->window(kind);
        EXPECT_EQ(simWebView(panel->panel()), nullptr) << "the placeholder alone at first";
        // The page is added in a later turn, which lets the placeholder show without waiting for
        // it.
        mac.runtime.runUntilIdle();
        auto view = simWebView(panel->panel());
        ASSERT_NE(view, nullptr);
        auto shown = mac.panels.viewForWebView(view);
        ASSERT_TRUE(shown.ok());
        // Hidden until it has loaded, so the placeholder below stays visible even though the page
        // is already on top.
        EXPECT_TRUE((*shown)->isHidden());
        EXPECT_EQ(stack(panel->panel()).back(), "webView") << "on top of the placeholder";

        // Revealing the page and reporting it ready both happen within this call, with no further
        // turn needed.
        view->finishNavigation();
        EXPECT_FALSE((*shown)->isHidden());
        ASSERT_EQ(ready.size(), 1u);
        EXPECT_EQ(ready[0].first, kind);
        EXPECT_EQ(readyAtScriptCount[0], 2u) << "the permission statuses came first";
        coordinator->close(kind);
    }
}

TEST_F(FlyoutPanelsTest, EachKeyableFlyoutGivesTheKeyboardToItsPageWhenItShows) {
    for (WindowCase kind :
         {WindowCase::taskbarAppWindows, WindowCase::search, WindowCase::calendar, WindowCase::language,
          WindowCase::tray, WindowCase::notifications, WindowCase::securityDialog, WindowCase::settings}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        ASSERT_TRUE(coordinator->open(kind).ok());
        // Cast to the simulated panel because its firstResponder is what tells where the keyboard
        // goes.
        auto& panel = dynamic_cast<sim::SimPanel&>(coordinator->window(kind)->panel());
        auto shown = mac.panels.viewForWebView(simWebView(panel));
        ASSERT_TRUE(shown.ok());
        // A panel that never becomes key takes no keys, so its page is left alone.
        EXPECT_EQ(panel.firstResponder(), panel.canBecomeKeyWindow() ? *shown : nullptr);
    }
}

TEST_F(FlyoutPanelsTest, StartAndQuickSettingsGiveTheKeyboardToTheirPageOnceItHasLoaded) {
    for (WindowCase kind : {WindowCase::start, WindowCase::quickSettings}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        ASSERT_TRUE(coordinator->open(kind).ok());
        auto& panel = dynamic_cast<sim::SimPanel&>(coordinator->window(kind)->panel());
        // These two get their page a turn after opening, so there is no view to focus until the
        // queue has run.
        mac.runtime.runUntilIdle();
        auto view = simWebView(panel);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(panel.firstResponder(), nullptr) << "nothing to type into before the page has loaded";
        view->finishNavigation();
        auto shown = mac.panels.viewForWebView(view);
        ASSERT_TRUE(shown.ok());
        // Focus moves with the reveal: a page that was still hidden could not show what is typed
        // into it.
        EXPECT_EQ(panel.firstResponder(), *shown);
        EXPECT_TRUE(panel.isKeyWindow());
    }
}

TEST_F(FlyoutPanelsTest, APageLoadingForAClosedStartPanelTakesNoKeyboard) {
    ASSERT_TRUE(coordinator->open(WindowCase::start).ok());
    // Keeps the closed panel within reach, so that it can be examined once the coordinator has
    // dropped it.
    auto first = coordinator->window(WindowCase::start);
    mac.runtime.runUntilIdle();
    auto view = simWebView(first->panel());
    ASSERT_NE(view, nullptr);
    coordinator->close(WindowCase::start);
    // The load ends after the close. Its handler has to notice that the panel is no longer the
    // open one and leave the first responder alone.
    view->finishNavigation();
    EXPECT_EQ(dynamic_cast<sim::SimPanel&>(first->panel()).firstResponder(), nullptr);
}

}  // namespace
}  // namespace qvt
