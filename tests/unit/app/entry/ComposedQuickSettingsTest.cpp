// Where the quick-settings readings go in the shell composed with the real window coordinator, its
// panels made ahead and the simulated Mac: only to pages on screen that show them, and to a page made
// ahead as its panel is about to be shown.
#include <gtest/gtest.h>

#include "app/entry/AppComposition.h"
#include "foundation/windows/WindowRegistry.h"
#include "platform/sim/SimPanel.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

constexpr const char* kStateChanged = "quickSettings.stateChanged";

// Uses one display, so there is a single taskbar page, and leaves each test with loaded but hidden
// pages for start, search and quick settings. The tests compare counts of state events before and
// after a change to find out which pages were told.
class ComposedQuickSettings : public ::testing::Test {
protected:
    void SetUp() override {
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
        mac.runtime.runUntilIdle();
        app = AppComposition::create({.platform = mac.platform(), .preparesFlyouts = true});
        app->delegate().applicationDidFinishLaunching();
        link = app->windowCoordinator();
        ASSERT_TRUE(link);
        for (const auto& [display, panel] : link->taskbarWindows()) {
            taskbar = std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel->panel()));
        }
        ASSERT_TRUE(taskbar);
        taskbar->finishNavigation();
        // The flyouts are made ahead a moment after the taskbar has loaded.
        mac.runtime.advance(1.0);
        // Each hidden page has to finish loading here, because opening its panel later shows the
        // same page and does not load it again.
        for (WindowCase kind : {WindowCase::start, WindowCase::search, WindowCase::quickSettings}) {
            auto page = unshownPage(kind);
            ASSERT_TRUE(page) << rawValue(kind);
            page->finishNavigation();
        }
    }

    // The page made ahead for a kind whose panel is not open.
    std::shared_ptr<sim::SimWebView> unshownPage(WindowCase kind) {
        // Pages carry no kind, so one is recognised by the end of the address it loaded last. The
        // page of an open panel has the same route and is skipped, which matters once a
        // replacement has been made ahead beside it.
        const std::string route = registry.spec(kind).route;
        for (const auto& view : mac.webViews.liveWebViews()) {
            if (view == link->openPanelWebView(kind)) continue;
            if (!view->loads.empty() && view->loads.back().url.ends_with(route)) return view;
        }
        return nullptr;
    }

    std::size_t stateEvents(const std::shared_ptr<sim::SimWebView>& view) {
        return test::events(*view, kStateChanged).size();
    }

    // Every live page's count of state events.
    std::map<std::shared_ptr<sim::SimWebView>, std::size_t> counts() {
        // The map's shared pointers keep a page alive after its panel closes, so a new page cannot
        // take its address and be mistaken for it.
        std::map<std::shared_ptr<sim::SimWebView>, std::size_t> result;
        for (const auto& view : mac.webViews.liveWebViews()) result[view] = stateEvents(view);
        return result;
    }

    // The pages that were given state events since `before`.
    std::vector<std::shared_ptr<sim::SimWebView>> toldSince(
        const std::map<std::shared_ptr<sim::SimWebView>, std::size_t>& before) {
        // A page that did not exist at the earlier count starts from zero, so even its first event
        // is noticed.
        std::vector<std::shared_ptr<sim::SimWebView>> told;
        for (const auto& [view, count] : counts()) {
            auto it = before.find(view);
            if (count > (it == before.end() ? 0 : it->second)) told.push_back(view);
        }
        return told;
    }

    // Turns Wi-Fi on or off and lets one poll of the readings pass.
    void switchWifiAndPoll(bool on) {
        // Changes only the simulated hardware. Nothing is announced until time moves on and the
        // next poll sees the difference.
        mac.system.wifi.powerOn = on;
        mac.runtime.advance(2.0);
    }

    sim::SimMac mac;
    WindowRegistry registry;
    std::shared_ptr<AppComposition> app;
    std::shared_ptr<WindowCoordinator> link;
    std::shared_ptr<sim::SimWebView> taskbar;
};

TEST_F(ComposedQuickSettings, AChangeReachesNoPageWhileNoneThatShowsTheReadingsIsOpen) {
    auto before = counts();
    // Wi-Fi starts switched on, so turning it off is a real change and the silence is not just for
    // want of news.
    switchWifiAndPoll(false);
    EXPECT_TRUE(toldSince(before).empty()) << "neither the taskbar nor the hidden panels made ahead";
    EXPECT_EQ(app->services().didStartCoreServices(), true);
}

TEST_F(ComposedQuickSettings, APanelMadeAheadIsGivenTheLatestReadingsBeforeItIsOrderedIn) {
    auto page = unshownPage(WindowCase::quickSettings);
    switchWifiAndPoll(false);
    // The poll has seen Wi-Fi go off, but the hidden page has not been told. That reading is what
    // the opening delivers later.
    ASSERT_EQ(stateEvents(page), 0u);
    // Stays empty until an event comes, which separates "never told" from "told while hidden".
    std::optional<bool> shownWhenTold;
    // Events reach a page as scripts that contain their name. The hook notes the panel's
    // visibility at the first one only, so later events cannot overwrite it.
    page->onEvaluate = [&](const std::string& script) {
        if (script.find(kStateChanged) == std::string::npos || shownWhenTold) return;
        auto panel = link->window(WindowCase::quickSettings);
        shownWhenTold = panel && panel->panel().isVisible();
    };
    // Changed since the last poll: the opening tells what was kept, and the next poll the change.
    mac.system.wifi.powerOn = true;

    ASSERT_TRUE(link->open(WindowCase::quickSettings, taskbar).ok());

    ASSERT_EQ(link->openPanelWebView(WindowCase::quickSettings), page) << "the panel made ahead opened";
    auto told = test::events(*page, kStateChanged);
    ASSERT_EQ(told.size(), 1u);
    // The hardware is on again by now, but the page is given false, the value of the last poll.
    // The true value follows as a second event two seconds later.
    EXPECT_EQ(told[0].payload->at("wifiOn"), JSONValue(false));
    ASSERT_TRUE(shownWhenTold);
    EXPECT_FALSE(*shownWhenTold) << "told before its panel is ordered in";
    mac.runtime.advance(2.0);
    told = test::events(*page, kStateChanged);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].payload->at("wifiOn"), JSONValue(true));
}

// No poll has found a change here, yet opening still yields exactly one event, with the values of
// the simulated Wi-Fi as it starts out.
TEST_F(ComposedQuickSettings, APanelMadeAheadOpenedBeforeAnyChangeIsGivenMonitoringsFirstReading) {
    auto page = unshownPage(WindowCase::quickSettings);
    ASSERT_TRUE(link->open(WindowCase::quickSettings, taskbar).ok());
    auto told = test::events(*page, kStateChanged);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].payload->at("wifiOn"), JSONValue(true));
    EXPECT_EQ(told[0].payload->at("wifiSSID"), JSONValue("Quorvantile Lab"));
}

TEST_F(ComposedQuickSettings, OnlyTheOpenPagesThatShowTheReadingsFollowTheirChanges) {
    ASSERT_TRUE(link->open(WindowCase::quickSettings, taskbar).ok());
    auto flyout = std::static_pointer_cast<sim::SimWebView>(link->openPanelWebView(WindowCase::quickSettings));
    ASSERT_TRUE(flyout);
    // Lets the work left by opening finish before the baseline is taken, so that its events are
    // not counted as an answer to the change.
    mac.runtime.runUntilIdle();

    auto before = counts();
    switchWifiAndPoll(false);
    EXPECT_EQ(toldSince(before), std::vector{flyout});

    link->close(WindowCase::quickSettings);
    // Leaves time for a replacement page to be made, so that the baseline and the check below
    // include it.
    mac.runtime.advance(1.0);
    before = counts();
    switchWifiAndPoll(true);
    EXPECT_TRUE(toldSince(before).empty()) << "closed, and the next one made ahead is hidden";

    ASSERT_TRUE(link->open(WindowCase::settings, taskbar).ok());
    auto settings = std::static_pointer_cast<sim::SimWebView>(link->openPanelWebView(WindowCase::settings));
    ASSERT_TRUE(settings);
    // The settings page is not among those loaded during set-up, so its load has to be finished
    // here, unlike the quick-settings page above.
    settings->finishNavigation();
    before = counts();
    switchWifiAndPoll(false);
    EXPECT_EQ(toldSince(before), std::vector{settings});
}

TEST_F(ComposedQuickSettings, ASetterTellsTheOpenPagesAndTheNextPanelMadeAheadOpensWithItsResult) {
    ASSERT_TRUE(link->open(WindowCase::settings, taskbar).ok());
    auto settings = std::static_pointer_cast<sim::SimWebView>(link->openPanelWebView(WindowCase::settings));
    ASSERT_TRUE(settings);
    settings->finishNavigation();
    auto page = unshownPage(WindowCase::quickSettings);
    auto before = counts();

    ASSERT_TRUE(settings->postScriptMessage(
        "qvtBridge", ScriptMessage::BodyKind::string,
        R"({"id":"f1","type":"quickSettings.setFocus","payload":{"enabled":true}})"));
    // No time has passed since the request, so the event comes from the setter itself and not from
    // a poll. The hidden quick-settings page is left out.
    EXPECT_EQ(toldSince(before), std::vector{settings});

    ASSERT_TRUE(link->open(WindowCase::quickSettings, taskbar).ok());
    auto told = test::events(*page, kStateChanged);
    // The hidden page missed the change but gets it on opening, in one event that already holds
    // the new focus state.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].payload->at("focusActive"), JSONValue(true));
}

}  // namespace
}  // namespace qvt
