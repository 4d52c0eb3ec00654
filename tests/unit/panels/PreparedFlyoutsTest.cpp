/*
 * Runs the coordinator on virtual time to check that the start, search and quick settings panels
 * are built with their pages before they are opened. The taskbar page is loaded by hand, a second
 * passes, and unshownPages then finds the pages that wait behind no open panel. A test finishes a
 * waiting page's navigation when it wants that page ready; opening the kind then takes over the
 * waiting panel, and closing it leads to a new one. The count of web views made shows whether
 * anything was built in between.
 */
#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

// The order matters: tests index the pages they collect by it, so made[0] and ahead[0] belong to
// start.
constexpr WindowCase kPreparedKinds[] = {WindowCase::start, WindowCase::search, WindowCase::quickSettings};

class PreparedFlyoutsTest : public FlyoutTest {
protected:
    void SetUp() override {
        // The base set-up leaves an open taskbar behind, so the flag has to be in place before it
        // runs.
        preparesFlyouts = true;
        FlyoutTest::SetUp();
        taskbarPage = simWebView(taskbar(1));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null page.
        ASSERT_NE(taskbarPage, nullptr);
    }

    // The live pages of a kind that no open panel shows, by the route they load.
    std::vector<std::shared_ptr<sim::SimWebView>> unshownPages(WindowCase kind) {
        const std::string route = registry.spec(kind).route;
        std::vector<std::shared_ptr<sim::SimWebView>> found;
        for (const auto& view : mac.webViews.liveWebViews()) {
            auto panel = coordinator->window(kind);
            // A closed kind has no window, so nothing is skipped for it. A panel that still shows
            // its placeholder gives a null page, which equals no live view.
            if (panel && simWebView(panel->panel()) == view) continue;
            // Only the latest load counts, and the empty check comes first because back() on an
            // empty vector is undefined.
            if (!view->loads.empty() && view->loads.back().url.ends_with(route)) found.push_back(view);
        }
        return found;
    }

    // The full second is the delay that the first test pins down: nothing after 0.9 s, all three
    // panels after 1.0 s.
    void loadTaskbarAndWait() {
        taskbarPage->finishNavigation();
        mac.runtime.advance(1.0);
    }

    std::shared_ptr<sim::SimWebView> taskbarPage;
};

TEST_F(PreparedFlyoutsTest, PanelsAreMadeAheadOnlyAMomentAfterTheTaskbarHasLoaded) {
    // Time alone must not start the work: five seconds pass here while the taskbar page is still
    // loading.
    mac.runtime.advance(5.0);
    for (WindowCase kind : kPreparedKinds) EXPECT_TRUE(unshownPages(kind).empty()) << rawValue(kind);

    taskbarPage->finishNavigation();
    mac.runtime.advance(0.9);
    for (WindowCase kind : kPreparedKinds) EXPECT_TRUE(unshownPages(kind).empty()) << "not yet";
    mac.runtime.advance(0.1);

    // Filled in the order of kPreparedKinds, so that index 0 is the page that founds the shared
    // process.
    std::vector<std::shared_ptr<sim::SimWebView>> made;
    for (WindowCase kind : kPreparedKinds) {
        auto pages = unshownPages(kind);
        ASSERT_EQ(pages.size(), 1u) << rawValue(kind);
        made.push_back(pages[0]);
        EXPECT_EQ(coordinator->window(kind), nullptr) << "nothing is open";
    }
    // One content process for all of them: each later page joins the first one's.
    EXPECT_EQ(made[0]->configuration.sharesContentProcessWith.lock(), nullptr);
    // Both later pages name made[0] itself; they do not form a chain in which the third would name
    // the second.
    EXPECT_EQ(made[1]->configuration.sharesContentProcessWith.lock(), made[0]);
    EXPECT_EQ(made[2]->configuration.sharesContentProcessWith.lock(), made[0]);
    // No other kind is made ahead.
    EXPECT_TRUE(unshownPages(WindowCase::calendar).empty());
}

TEST_F(PreparedFlyoutsTest, OpeningShowsThePanelMadeAheadWithItsPageShownAndReady) {
    loadTaskbarAndWait();
    for (WindowCase kind : kPreparedKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        auto page = unshownPages(kind).at(0);
        // A waiting panel is not reachable through coordinator->window, so the test goes from the
        // page to its view and on to the window that holds it.
        auto waiting = mac.panels.viewForWebView(page);
        ASSERT_TRUE(waiting.ok());
        auto& made = dynamic_cast<sim::SimPanel&>(*(*waiting)->window());
        EXPECT_FALSE(made.isDrawnWhileOut()) << "nothing to draw before the page has loaded";
        page->finishNavigation();
        EXPECT_EQ(page->evaluatedScripts.size(), 2u) << "the permission statuses, once loaded";
        EXPECT_TRUE(made.isDrawnWhileOut()) << "the loaded page is kept drawn while it waits";
        EXPECT_FALSE(made.isVisible());
        // Emptied so that the single entry expected further down can only come from the opening,
        // not from the load just finished.
        ready.clear();

        ASSERT_TRUE(coordinator->open(kind).ok());
        auto& panel = dynamic_cast<sim::SimPanel&>(coordinator->window(kind)->panel());
        // Compares addresses: the very panel that waited is shown, not a new one with the same
        // page.
        EXPECT_EQ(&panel, &made);
        EXPECT_FALSE(panel.isDrawnWhileOut()) << "shown now";
        EXPECT_EQ(simWebView(panel), page);
        auto shown = mac.panels.viewForWebView(page);
        ASSERT_TRUE(shown.ok());
        EXPECT_FALSE((*shown)->isHidden()) << "no placeholder: the page at once";
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.firstResponder(), *shown);
        EXPECT_TRUE(slot(kind).isReady);
        ASSERT_EQ(ready.size(), 1u) << "the owner hears of the page as its panel opens";
        EXPECT_EQ(ready[0], std::make_pair(kind, std::shared_ptr<WebView>(page)));

        // Lets queued work run, since a page added late would replace the one on show only at this
        // point.
        mac.runtime.runUntilIdle();
        EXPECT_EQ(simWebView(panel), page) << "no second page is added";
    }
}

TEST_F(PreparedFlyoutsTest, QuickSettingsMadeAheadKeepTheirGracePeriodAndThenCloseOnAnOutsideClick) {
    loadTaskbarAndWait();
    unshownPages(WindowCase::quickSettings).at(0)->finishNavigation();
    open(WindowCase::quickSettings);
    // A point outside the panel. The first click comes with no time passed and is ignored; the
    // second comes after 0.4 s, past the 0.35 s grace period, and closes the panel.
    const Point desktop{1300, 800};
    mac.panels.postMouseEvent(EventType::leftMouseDown, desktop);
    mac.runtime.runUntilIdle();
    EXPECT_NE(coordinator->window(WindowCase::quickSettings), nullptr) << "within 0.35 s of opening";
    mac.runtime.advance(0.4);
    mac.panels.postMouseEvent(EventType::leftMouseDown, desktop);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(coordinator->window(WindowCase::quickSettings), nullptr);
}

TEST_F(PreparedFlyoutsTest, APageStillLoadingIsKeptAndTheFlyoutOpensWithItsPlaceholder) {
    loadTaskbarAndWait();
    auto waiting = unshownPages(WindowCase::start).at(0);
    auto panel = open(WindowCase::start);
    EXPECT_EQ(simWebView(panel->panel()), nullptr) << "the placeholder, as without panels made ahead";
    mac.runtime.runUntilIdle();
    // The open panel never takes over the page that is still loading, even once queued work has
    // run; that page stays in reserve.
    EXPECT_NE(simWebView(panel->panel()), waiting);

    coordinator->close(WindowCase::start);
    // Counted after the closing, so a replacement built because of it would show up. The page
    // still waiting already fills the place for this kind.
    const std::size_t made = mac.webViews.madeCount();
    mac.runtime.advance(1.0);
    EXPECT_EQ(mac.webViews.madeCount(), made) << "no second one made ahead";
    waiting->finishNavigation();
    EXPECT_EQ(simWebView(open(WindowCase::start)->panel()), waiting);
}

TEST_F(PreparedFlyoutsTest, EachClosingMakesTheNextPanelAheadWithAFreshPageInTheSameProcess) {
    loadTaskbarAndWait();
    std::vector<std::shared_ptr<sim::SimWebView>> ahead;
    for (WindowCase kind : kPreparedKinds) {
        ahead.push_back(unshownPages(kind).at(0));
        ahead.back()->finishNavigation();
    }

    EXPECT_EQ(simWebView(open(WindowCase::start)->panel()), ahead[0]);
    coordinator->close(WindowCase::start);
    // The baseline is taken at the closing. The next panel is due 0.30 s later: 0.29 s must leave
    // the count alone, and the last 0.01 s must raise it by one.
    const std::size_t made = mac.webViews.madeCount();
    mac.runtime.advance(0.29);
    EXPECT_EQ(mac.webViews.madeCount(), made) << "not while the close plays out";
    mac.runtime.advance(0.01);
    ASSERT_EQ(mac.webViews.madeCount(), made + 1);
    auto next = mac.webViews.lastWebView();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->loads.back().url.ends_with(registry.spec(WindowCase::start).route));
    EXPECT_NE(next, ahead[0]) << "a fresh page";
    auto process = next->configuration.sharesContentProcessWith.lock();
    // Any of the three will do, because they share one process. The vector still owns all of them,
    // so the weak link can be locked even if it names the page of the closed panel.
    EXPECT_TRUE(process == ahead[0] || process == ahead[1] || process == ahead[2])
        << "the process of the pages made ahead";

    // Opened again before the new page has loaded: the usual placeholder; once it has, the page.
    EXPECT_EQ(simWebView(open(WindowCase::start)->panel()), nullptr);
    coordinator->close(WindowCase::start);
    // The page finishes while no start panel is open, which makes it ready for the opening on the
    // next line.
    next->finishNavigation();
    EXPECT_EQ(simWebView(open(WindowCase::start)->panel()), next);
}

TEST_F(PreparedFlyoutsTest, AFlyoutOpeningPutsOffTheMakingOfAnotherUntilItHasHadASecond) {
    loadTaskbarAndWait();
    for (WindowCase kind : kPreparedKinds) unshownPages(kind).at(0)->finishNavigation();

    open(WindowCase::start);
    coordinator->close(WindowCase::start);
    const std::size_t made = mac.webViews.madeCount();
    // With the closing at 0 s, start's next panel would be due at 0.30 s. Search opens at 0.20 s
    // and moves that to 1.20 s, so the count is unchanged at 1.19 s and one higher at 1.20 s.
    mac.runtime.advance(0.2);
    open(WindowCase::search);  // another flyout opens before start's next panel is made
    mac.runtime.advance(0.99);
    EXPECT_EQ(mac.webViews.madeCount(), made) << "nothing loads beside the opening search";
    mac.runtime.advance(0.01);
    ASSERT_EQ(mac.webViews.madeCount(), made + 1);
    EXPECT_TRUE(mac.webViews.lastWebView()->loads.back().url.ends_with(registry.spec(WindowCase::start).route));

    // What is made already is not made again by a later opening.
    coordinator->close(WindowCase::search);
    mac.runtime.advance(0.1);
    open(WindowCase::quickSettings);
    mac.runtime.advance(1.0);
    // Only search lacks a waiting panel now: start's was made above and quick settings is on
    // screen, so one more is made and not two.
    EXPECT_EQ(mac.webViews.madeCount(), made + 2) << "search's next panel, once";
    mac.runtime.advance(5.0);
    EXPECT_EQ(mac.webViews.madeCount(), made + 2);
}

TEST_F(PreparedFlyoutsTest, NothingIsMadeAheadWhenTheCoordinatorIsNotAskedTo) {
    preparesFlyouts = false;
    // The fixture's coordinator already has its taskbar open, so that is closed before a
    // coordinator built with the flag off takes its place.
    coordinator->close(WindowCase::taskbar);
    makeCoordinator();
    ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    simWebView(taskbar(1))->finishNavigation();
    // Counted after the new taskbar's own web views exist, so that only panels made ahead could
    // raise it.
    const std::size_t made = mac.webViews.madeCount();
    mac.runtime.advance(5.0);
    EXPECT_EQ(mac.webViews.madeCount(), made);
}

}  // namespace
}  // namespace qvt
