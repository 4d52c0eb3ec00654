/*
 * Drives the web view host against a simulated Mac whose clock moves only when a test advances it,
 * so the reload delays can be checked to a fraction of a second. The host builds a view for a
 * window kind, wires it to the bridge and the resource scheme, and loads the route for that kind.
 * Afterwards it acts as the navigation delegate: the first finished load runs the ready callback,
 * and a dead content process leads to a delayed reload or, when crashes pile up, to a longer
 * pause. Tests count the loads recorded by the simulated view, where the load made at creation is
 * the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "foundation/webview/WebViewHost.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

using sim::SimWebView;

// Keeps the tasks it is given and never answers them, so a test can count the requests that
// reached the thumbnail scheme.
struct RecordingThumbnails final : URLSchemeHandler {
    void startURLSchemeTask(WebView&, const std::shared_ptr<URLSchemeTask>& task) override {
        tasks.push_back(task);
    }
    void stopURLSchemeTask(WebView&, URLSchemeTask&) override {}
    std::vector<std::shared_ptr<URLSchemeTask>> tasks;
};

class WebViewHostTest : public ::testing::Test {
protected:
    // The main bundle is pointed at the fixture's resources before the host is created, so that
    // the index page can really be served. The bridge answers each request with its own type,
    // which is enough to see that a message made the round trip.
    WebViewHostTest() {
        BundleInfo info = mac_.bundles.mainBundle();
        info.resourcePath = std::string(QVT_TEST_DATA) + "/webui-bundle/Resources";
        mac_.bundles.setMainBundle(info);
        bridge_ = std::make_shared<WebUIBridge>(
            [](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
                return BridgeResponse::success(request.id, JSONValue::Object{{"echo", request.type}});
            },
            mac_.log);
        host_ = WebViewHost::create(mac_.webViews, mac_.runtime, mac_.log, mac_.bundles, mac_.bundleFiles, registry_);
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. If the cast
    // fails, the test is marked as failed and the caller gets a null pointer.
    std::shared_ptr<SimWebView> make(WindowCase windowCase, WebViewHost::ReadyCallback ready = {}) {
        auto view = host_->makeWebView(windowCase, bridge_, std::move(ready));
        auto fake = std::dynamic_pointer_cast<SimWebView>(view);
        EXPECT_TRUE(fake);
        return fake;
    }

    // Members are destroyed in reverse order, so the host goes first, ahead of the bridge, the
    // registry and the simulated Mac it was created with.
    sim::SimMac mac_;
    WindowRegistry registry_;
    std::shared_ptr<WebUIBridge> bridge_;
    std::shared_ptr<WebViewHost> host_;
};

TEST_F(WebViewHostTest, ConfiguresAPrivateViewWiredToTheBridgeAndTheSchemes) {
    auto view = make(WindowCase::start);
    const WebViewConfiguration& configuration = view->configuration;
    EXPECT_TRUE(configuration.usesNonPersistentDataStore);
    ASSERT_EQ(configuration.scriptMessageHandlers.size(), 1u);
    EXPECT_EQ(configuration.scriptMessageHandlers[0].first, "qvtBridge");
    EXPECT_EQ(configuration.scriptMessageHandlers[0].second, bridge_);
    ASSERT_EQ(configuration.urlSchemeHandlers.size(), 1u);
    EXPECT_EQ(configuration.urlSchemeHandlers[0].first, "quorvantile");
    EXPECT_EQ(configuration.urlSchemeHandlers[0].second, host_->resourceHandler());
    // Only the web application's own pages are shown, and only their top document reaches the bridge.
    EXPECT_EQ(configuration.navigableSchemes, std::vector<std::string>{"quorvantile"});
    EXPECT_EQ(configuration.ownPageHandlers, std::vector<std::string>{"qvtBridge"});
    EXPECT_TRUE(configuration.isJavaScriptEnabled);
    EXPECT_FALSE(configuration.allowsFileAccessFromFileURLs);
    EXPECT_FALSE(configuration.allowsUniversalAccessFromFileURLs);
    EXPECT_TRUE(configuration.isInspectable);
    EXPECT_TRUE(configuration.acceptsFirstMouse);
    EXPECT_TRUE(configuration.tracksHoverWhileInactive);
    EXPECT_EQ(view->textChecking, TextChecking{});
    // The view refers to its delegate weakly, so a view that is still alive does not keep the host
    // alive.
    EXPECT_EQ(view->navigationDelegate.lock(), host_);

    // The view takes part in broadcasts, and its messages reach the bridge and are answered in it.
    ASSERT_EQ(bridge_->webViews().size(), 1u);
    EXPECT_EQ(bridge_->webViews()[0], view);
    // The answer comes back as a script evaluated in the same view, without the clock being
    // advanced.
    EXPECT_TRUE(view->postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string,
                                        R"({"id":"1","type":"window.open"})"));
    ASSERT_EQ(view->evaluatedScripts.size(), 1u);
    EXPECT_NE(view->evaluatedScripts[0].find("qvt:response"), std::string::npos);
}

TEST_F(WebViewHostTest, ThumbnailSchemeIsWiredOnlyWhenAHandlerIsGiven) {
    auto thumbnails = std::make_shared<RecordingThumbnails>();
    auto host =
        WebViewHost::create(mac_.webViews, mac_.runtime, mac_.log, mac_.bundles, mac_.bundleFiles, registry_, thumbnails);
    auto view =
        std::dynamic_pointer_cast<SimWebView>(host->makeWebView(WindowCase::taskbarAppWindows, bridge_));
    ASSERT_TRUE(view->hasURLSchemeHandler("rodorovodidodezi"));
    EXPECT_TRUE(view->hasURLSchemeHandler("quorvantile"));
    view->requestSchemeURL("rodorovodidodezi://window/42?w=200&h=120&v=1");
    EXPECT_EQ(thumbnails->tasks.size(), 1u);
    // The fixture's host was created without a thumbnail handler, so the same window kind gets no
    // thumbnail scheme from it.
    EXPECT_FALSE(make(WindowCase::taskbarAppWindows)->hasURLSchemeHandler("rodorovodidodezi"));
}

TEST_F(WebViewHostTest, LoadsTheRouteAsAFragmentAfterAFreshVersionQuery) {
    // The version is the wall clock in whole milliseconds, cut off and not rounded:
    // 1800000000.1239 s is 1800000000123.9 ms and gives 123 at the end, where rounding would give
    // 124.
    mac_.runtime.shiftWallClock(0.1239);  // 1800000000.1239 s
    auto view = make(WindowCase::quickSettings);
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0], (URLRequest{"quorvantile://webui/index.html?v=1800000000123#/quickSettings",
                                          CachePolicy::reloadIgnoringLocalCacheData, 60}));
    EXPECT_TRUE(mac_.log.contains(
        LogLevel::debug,
        "load webview=quickSettings url=quorvantile://webui/index.html?v=1800000000123#/quickSettings"));

    // One millisecond is enough for a new version, so a repeated load of the same route has a
    // different URL.
    mac_.runtime.advance(0.001);
    host_->load("#/quickSettings", *view);
    ASSERT_EQ(view->loads.size(), 2u);
    EXPECT_EQ(view->loads[1].url, "quorvantile://webui/index.html?v=1800000000124#/quickSettings");

    // A route is appended only when it is a fragment. Other text, such as "other.html", is dropped
    // and index.html is loaded without a fragment.
    EXPECT_EQ(WebViewHost::loadURL("#/", 1.5), "quorvantile://webui/index.html?v=1500#/");
    EXPECT_EQ(WebViewHost::loadURL("", 1.5), "quorvantile://webui/index.html?v=1500");
    EXPECT_EQ(WebViewHost::loadURL("other.html", 1.5), "quorvantile://webui/index.html?v=1500");
}

TEST_F(WebViewHostTest, AKindWithoutARegistryRowLoadsTheRootRoute) {
    // An empty table of specs means that no window kind has a route, so the host has to fall back
    // to "#/".
    WindowRegistry empty{WindowRegistry::Specs{}};
    auto host = WebViewHost::create(mac_.webViews, mac_.runtime, mac_.log, mac_.bundles, mac_.bundleFiles, empty);
    auto view = std::dynamic_pointer_cast<SimWebView>(host->makeWebView(WindowCase::tray, bridge_));
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_TRUE(view->loads[0].url.ends_with("#/"));
}

TEST_F(WebViewHostTest, ReadyRunsOnceOnTheFirstLoadThatFinishes) {
    std::vector<std::shared_ptr<WebView>> readied;
    auto view = make(WindowCase::taskbar, [&](const std::shared_ptr<WebView>& v) { readied.push_back(v); });
    EXPECT_TRUE(readied.empty());

    // Neither kind of failure, before or after the page starts to arrive, uses up the ready
    // callback. It stays pending for a later load that succeeds.
    view->failProvisionalNavigation({"NSURLErrorDomain", -1100, "gone"});
    view->failNavigation({"WebKitErrorDomain", 102, "interrupted"});
    EXPECT_TRUE(readied.empty());
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug, "webview provisional failed label=taskbar error=gone"));
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug, "webview failed label=taskbar error=interrupted"));
    EXPECT_EQ(view->loads.size(), 1u);  // failures are not retried

    view->serveLatestLoad();  // the fixture's index.html through the resource scheme
    ASSERT_EQ(readied.size(), 1u);
    EXPECT_EQ(readied[0], view);

    // A crash followed by a reload makes the view finish a second time. The callback must not run
    // again, since its owner has already been told that the view is ready.
    view->terminateWebContentProcess();
    mac_.runtime.advance(0.2);
    view->finishNavigation();
    EXPECT_EQ(readied.size(), 1u);
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug,
                                  "webview finished label=taskbar url=quorvantile://webui/index.html?v="));
}

TEST_F(WebViewHostTest, CrashesReloadAfterAPauseUntilTheyComeFourTimesInTenSeconds) {
    auto view = make(WindowCase::taskbar);
    // Each round takes 0.19 + 0.01 + 0.8 = 1 s, so these crashes come at 0, 1 and 2 s. The two
    // short steps show that the reload happens 0.2 s after the crash and no sooner.
    for (int crash = 1; crash <= 3; ++crash) {
        SCOPED_TRACE(crash);
        const std::size_t loadsBefore = view->loads.size();
        view->terminateWebContentProcess();
        mac_.runtime.advance(0.19);
        EXPECT_EQ(view->loads.size(), loadsBefore);
        mac_.runtime.advance(0.01);
        ASSERT_EQ(view->loads.size(), loadsBefore + 1);
        EXPECT_TRUE(view->loads.back().url.ends_with("#/taskbar"));
        mac_.runtime.advance(0.8);
    }
    EXPECT_TRUE(mac_.log.contains(LogLevel::error, "webview terminated label=taskbar"));
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug, "reloading webview label=taskbar"));

    // This crash comes at 3 s. There have been four loads by now, the first one and three reloads,
    // and the next must wait 5 s instead of 0.2 s: 4.9 s pass without it and the last 0.1 s brings
    // it.
    view->terminateWebContentProcess();  // the fourth within 10 s
    mac_.runtime.advance(4.9);
    EXPECT_EQ(view->loads.size(), 4u);
    EXPECT_TRUE(
        mac_.log.contains(LogLevel::error, "webview termination loop detected label=taskbar count=4"));
    mac_.runtime.advance(0.1);
    EXPECT_EQ(view->loads.size(), 5u) << "tried again after a pause";

    // The crashes so far came at 0, 1, 2 and 3 s; once they have aged out of the window, a crash
    // reloads again at once.
    mac_.runtime.advance(10.5);
    // The clock stands at 3 + 5 + 10.5 = 18.5 s, so the latest earlier crash is 15.5 s old.
    view->terminateWebContentProcess();
    mac_.runtime.advance(0.2);
    EXPECT_EQ(view->loads.size(), 6u);
}

TEST_F(WebViewHostTest, AfterATerminationLoopThePageIsTriedAgainLaterAndLaterButNeverGivenUp) {
    auto view = make(WindowCase::taskbar);
    // The page's content process dies as soon as it is loaded, every time, until a reload no longer
    // follows at once.
    auto crashUntilTheLoopIsCut = [&] {
        for (int crash = 0; crash < 10; ++crash) {
            view->terminateWebContentProcess();
            const std::size_t loads = view->loads.size();
            mac_.runtime.advance(0.2);
            if (view->loads.size() == loads) return;
        }
        FAIL() << "the loop was never cut";
    };
    crashUntilTheLoopIsCut();
    struct Retry {
        double delay;
        const char* logged;
    };
    // The pause grows from 5 to 30 to 120 s and then stays at 120, while the attempt number goes
    // on counting.
    const Retry retries[] = {{5, "attempt=1"}, {30, "attempt=2"}, {120, "attempt=3"}, {120, "attempt=4"}};
    for (const auto& retry : retries) {
        SCOPED_TRACE(retry.logged);
        const std::size_t loads = view->loads.size();
        // Together with the 0.2 s spent in the helper this reaches 0.1 s before the retry is due.
        // For the first row that is 0.2 + 4.7 = 4.9 s, and the next step completes the 5 s.
        mac_.runtime.advance(retry.delay - 0.3);
        EXPECT_EQ(view->loads.size(), loads);
        mac_.runtime.advance(0.1);
        ASSERT_EQ(view->loads.size(), loads + 1);
        EXPECT_TRUE(view->loads.back().url.ends_with("#/taskbar"));
        EXPECT_TRUE(mac_.log.contains(LogLevel::info, std::string("retrying webview after termination loop "
                                                                  "label=taskbar ") + retry.logged));
        crashUntilTheLoopIsCut();
    }

    // After ten quiet minutes (the pending retry loads meanwhile) the delays start over.
    mac_.runtime.advance(WebViewHost::kLoopRetryResetSeconds + 1);
    crashUntilTheLoopIsCut();
    const std::size_t loads = view->loads.size();
    // Again 0.2 + 4.7 = 4.9 s, then 5 s: the pause is back at its first value and not at the 120 s
    // reached before.
    mac_.runtime.advance(4.7);
    EXPECT_EQ(view->loads.size(), loads);
    mac_.runtime.advance(0.1);
    EXPECT_EQ(view->loads.size(), loads + 1);
}

TEST_F(WebViewHostTest, ACrashTenAndAHalfSecondsAfterThreeQuickOnesReloads) {
    auto view = make(WindowCase::start);
    // The crashes come at 0, 1 and 2 s and the clock stops at 3 s, which leaves time for each
    // reload. The fourth crash then comes at 12.5 s, when the window of ten seconds holds none of
    // the others.
    for (int crash = 0; crash < 3; ++crash) {
        view->terminateWebContentProcess();
        mac_.runtime.advance(1.0);
    }
    ASSERT_EQ(view->loads.size(), 4u);
    mac_.runtime.advance(9.5);  // 10.5 s after the third crash
    view->terminateWebContentProcess();
    mac_.runtime.advance(0.2);
    EXPECT_EQ(view->loads.size(), 5u);
    EXPECT_FALSE(mac_.log.contains("termination loop detected"));
}

TEST_F(WebViewHostTest, ACrashExactlyTenSecondsLaterStillCounts) {
    auto view = make(WindowCase::start);
    // Crashes at 0, 5 and 10 s, with a fourth at 10 s below. The first is then exactly ten seconds
    // old and must still be counted, so the window includes its far end; otherwise the count would
    // stop at three.
    for (double gap : {0.0, 5.0, 5.0}) {
        mac_.runtime.advance(gap);
        view->terminateWebContentProcess();
    }
    mac_.runtime.advance(0.0);
    view->terminateWebContentProcess();  // four within [0, 10]
    mac_.runtime.advance(1);
    EXPECT_TRUE(mac_.log.contains(LogLevel::error, "count=4"));
}

TEST_F(WebViewHostTest, APendingReloadIsDroppedWhenItsViewOrTheHostIsGone) {
    auto view = make(WindowCase::calendar);
    view->terminateWebContentProcess();
    // The weak pointer expires only if nothing else owns the view, so the scheduled reload and the
    // bridge's list of views must not keep it alive.
    std::weak_ptr<SimWebView> weak = view;
    view.reset();
    mac_.runtime.advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(mac_.log.contains("reloading webview"));

    auto survivor = make(WindowCase::calendar);
    survivor->terminateWebContentProcess();
    // The reverse case: the view lives on while the host goes away with a reload pending. The
    // timer must then do nothing, which leaves the view with its first load alone.
    host_.reset();
    mac_.runtime.advance(1);
    EXPECT_EQ(survivor->loads.size(), 1u);
}

TEST_F(WebViewHostTest, OnlyTheSettingsViewIsOpaqueAndRounded) {
    // Going through all window kinds means that a kind added to the list is expected to be
    // transparent until this test says otherwise.
    for (WindowCase windowCase : kAllWindowCases) {
        SCOPED_TRACE(std::string(rawValue(windowCase)));
        auto view = make(windowCase);
        ASSERT_TRUE(view->background);
        const WebViewBackground& background = *view->background;
        EXPECT_EQ(background.appearance, Appearance::aqua);
        if (windowCase == WindowCase::settings) {
            EXPECT_TRUE(view->isOpaque());
            EXPECT_EQ(background.layerColor, (Color{0.12, 0.12, 0.12, 0.92}));
            EXPECT_EQ(background.cornerRadius, 12);
            EXPECT_TRUE(background.masksToBounds);
            EXPECT_TRUE(background.drawsBackground);
        } else {
            EXPECT_FALSE(view->isOpaque());
            EXPECT_EQ(background.layerColor, (Color{0, 0, 0, 0}));
            EXPECT_EQ(background.cornerRadius, 0);
            EXPECT_FALSE(background.masksToBounds);
            EXPECT_FALSE(background.drawsBackground);
        }
    }
}

TEST_F(WebViewHostTest, ViewsRebuiltOnEveryOpeningLeaveNoStateBehind) {
    // A flyout destroyed before its page loaded must not hand its ready callback, or its crash
    // history, to any later view.
    int staleReadies = 0;
    for (int opening = 0; opening < 50; ++opening) {
        // The view is freed at the end of each round, and a later one may be allocated at the same
        // address. State filed under the bare address of a dead view could then pass to its
        // successor.
        auto flyout = make(WindowCase::search, [&](const std::shared_ptr<WebView>&) { ++staleReadies; });
        flyout->terminateWebContentProcess();
    }
    auto taskbar = make(WindowCase::taskbar);
    // The limit of two allows one leftover entry beside the taskbar's, so entries of dead views
    // need not vanish at once but must not pile up over the fifty openings.
    EXPECT_LE(host_->trackedViewCount(), 2u);

    taskbar->finishNavigation();
    EXPECT_EQ(staleReadies, 0);
    // Three crashes are one short of a loop. A single crash inherited from a flyout would make
    // four and log the loop.
    for (int crash = 0; crash < 3; ++crash) taskbar->terminateWebContentProcess();
    mac_.runtime.advance(0.2);
    EXPECT_FALSE(mac_.log.contains("termination loop detected"));
    EXPECT_EQ(taskbar->loads.size(), 2u);  // three crashes inside 0.2 s re-arm one reload
}

TEST_F(WebViewHostTest, ViewsItDidNotMakeAreLoggedAsUnknown) {
    // This view was never passed through makeWebView, so the host has no label or route for it,
    // and the view has loaded nothing, hence url=nil. The host must log its events and not reload
    // it, even after the usual delay has passed.
    auto stranger = std::make_shared<SimWebView>();
    host_->didFinishNavigation(stranger);
    host_->webContentProcessDidTerminate(stranger);
    mac_.runtime.advance(1);
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug, "webview finished label=unknown url=nil"));
    EXPECT_TRUE(mac_.log.contains(LogLevel::error, "webview terminated label=unknown"));
    EXPECT_TRUE(stranger->loads.empty());
}

}  // namespace
}  // namespace qvt
