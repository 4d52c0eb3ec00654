// The web view host on WebKitGTK: the stand-in web application from the built bundle, loaded
// through the "quorvantile" scheme, talking to a native handler over the bridge.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/webview/WebViewHost.h"
#include "platform/linux/HostWebView.h"
#include "platform/linux/HostWebViewFactory.h"
#include "platform/sim/SimMac.h"
#include "support/MainLoop.h"

namespace qvt {
namespace {

using test::MainLoop;

// Drives real WebKitGTK views from a simulated Mac runtime and checks what their pages send back.
// The fixture's bridge handler appends each request to received_ and answers it at once, so a test
// runs a script in the page, pumps the main loop until the expected request type turns up, and
// then checks its payload and view identifier. Page loads, script messages and snapshots make
// progress only while the main loop runs, so results are waited for rather than read straight
// after a call. Requests pile up for the length of a test, and waits count from its start.
struct Received {
    std::string id;
    std::string type;
    JSONValue payload;
    std::uint64_t viewIdentifier;
};

// Rows are stepped by the rowstride because GdkPixbuf may pad them: with 3 channels and a 12-byte
// rowstride, pixel (1, 2) starts at 2 * 12 + 1 * 3 = 27. Coordinates are not checked, so they must
// lie inside the picture.
const guchar* pixel(GdkPixbuf* pixbuf, int x, int y) {
    return gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
           x * gdk_pixbuf_get_n_channels(pixbuf);
}

// Without an alpha channel a pixel has no fourth byte of its own, so index 3 would read the next
// pixel; such a picture counts as opaque.
int alpha(GdkPixbuf* pixbuf, int x, int y) {
    return gdk_pixbuf_get_has_alpha(pixbuf) ? pixel(pixbuf, x, y)[3] : 255;
}

// Compares whole pixels with the top left one, alpha included, so one colour at two opacities is
// not uniform. The first difference ends the scan.
bool isUniform(GdkPixbuf* pixbuf) {
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* first = pixel(pixbuf, 0, 0);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
            if (!std::equal(first, first + channels, pixel(pixbuf, x, y))) return false;
        }
    }
    return true;
}

// WebKit's picture of what the view shows, background included.
GdkPixbuf* snapshot(host::HostWebView& view) {
    // The WebKit callback is a plain C function pointer and cannot capture, so it reports through
    // this struct. The separate flag lets a failed snapshot, which leaves the surface null, end
    // the wait at once instead of running into the timeout.
    struct Outcome {
        bool isDone = false;
        cairo_surface_t* surface = nullptr;
    } outcome;
    webkit_web_view_get_snapshot(
        view.webKitView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            o->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            o->isDone = true;
        },
        &outcome);
    if (!MainLoop::runUntil([&] { return outcome.isDone; }) || !outcome.surface) return nullptr;
    // The pixels are copied into a new pixbuf, so the surface can be released right after. The
    // caller owns the pixbuf and must unref it.
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_surface(outcome.surface, 0, 0, cairo_image_surface_get_width(outcome.surface),
                                    cairo_image_surface_get_height(outcome.surface));
    cairo_surface_destroy(outcome.surface);
    return pixbuf;
}

// GoogleTest builds a new fixture for each test, so received_ starts empty and the totals passed
// to waitFor start from zero.
class WebViewHostGuiTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which copes because resetting
    // an empty pointer does nothing.
    void SetUp() override {
        auto factory = host::HostWebViewFactory::create();
        ASSERT_TRUE(factory.ok()) << factory.error().message;
        factory_ = std::move(*factory);

        // Works on a copy and puts it back: only the two paths point at the built bundle on disk,
        // the other fields keep their simulated values.
        BundleInfo bundle = mac_.bundles.mainBundle();
        bundle.path = QVT_BUNDLE_DIR;
        bundle.resourcePath = std::string(QVT_BUNDLE_DIR) + "/Contents/Resources";
        mac_.bundles.setMainBundle(bundle);

        bridge_ = std::make_shared<WebUIBridge>(
            [this](const BridgeRequest& request, const std::shared_ptr<WebView>& view) {
                return answer(request, view);
            },
            mac_.log);
        host_ = WebViewHost::create(*factory_, mac_.runtime, mac_.log, mac_.bundles, mac_.bundleFiles, registry_);
    }

    // The test's own views are gone by now, as they are locals of its body. Host and bridge go
    // while the log, the registry and received_ still exist, and draining then runs what their
    // release left queued, so it cannot spill into the next test.
    void TearDown() override {
        host_.reset();
        bridge_.reset();
        MainLoop::drain();
    }

    // Records the request before choosing an answer, so even types with no special reply can be
    // waited for. A missing payload is stored as a default JSONValue and a missing view as
    // identifier 0. An echo without a payload falls through to the general answer.
    BridgeResponse answer(const BridgeRequest& request, const std::shared_ptr<WebView>& view) {
        JSONValue payload = request.payload ? JSONValue(*request.payload) : JSONValue();
        received_.push_back({request.id, request.type, payload, view ? view->identifier() : 0});
        if (request.type == "test.fetch") {
            return BridgeResponse::success(request.id, JSONValue::Object{{"text", trickyText()}});
        }
        if (request.type == "test.echo" && request.payload) {
            return BridgeResponse::success(request.id, *request.payload);
        }
        return BridgeResponse::success(request.id, JSONValue::Object{{"state", "ok"}});
    }

    // Every character that could end or break the single-quoted script string the bridge builds.
    static std::string trickyText() {
        // Holds both the real U+2028 character and the six characters that spell its escape, which
        // must not turn into one another. The ending, a backslash before a quote, catches escaping
        // of quotes alone: that would give two backslashes and a bare quote, which closes the
        // string.
        return "it's \\ a 'test'\nline two\r\u2028\u2029 \"quoted\" </script><b>é😀</b> \\u2028 \\'";
    }

    // A view whose callback does not come is still returned, with the failure recorded:
    // GoogleTest's fatal assertions work only in functions that return void.
    std::shared_ptr<WebView> makeReadyView(WindowCase windowCase) {
        bool ready = false;
        auto view = host_->makeWebView(windowCase, bridge_,
                                       [&ready](const std::shared_ptr<WebView>&) { ready = true; });
        EXPECT_TRUE(MainLoop::runUntil([&] { return ready; }))
            << "no ready callback for " << rawValue(windowCase);
        return view;
    }

    // Finds the count-th request of a type since the test began, not the count-th new one: after
    // alive, hidden, alive, asking for the second alive gives the third entry. Requests that
    // already arrived are found too, so the order of waits need not match the order of arrival.
    // Returns null on timeout.
    const Received* waitFor(const std::string& type, std::size_t count = 1) {
        const Received* found = nullptr;
        MainLoop::runUntil([&] {
            std::size_t seen = 0;
            for (const Received& r : received_) {
                if (r.type == type && ++seen == count) found = &r;
            }
            return found != nullptr;
        });
        return found;
    }

    // Looks only at what has arrived and does not run the main loop, so it can serve inside a
    // wait's condition.
    std::size_t count(const std::string& type) const {
        return std::count_if(received_.begin(), received_.end(),
                             [&](const Received& r) { return r.type == type; });
    }

    // An absent key and a value that is not a string both give the marker, so a comparison fails
    // with readable output instead of following a null pointer.
    static std::string text(const JSONValue& payload, const char* key) {
        const JSONValue* value = payload.find(key);
        return value && value->asString() ? *value->asString() : std::string("<missing>");
    }

    // Declared first, so that the simulated services and the registry are destroyed after the
    // factory, bridge and host that were built with them.
    sim::SimMac mac_;
    WindowRegistry registry_;
    std::unique_ptr<host::HostWebViewFactory> factory_;
    std::shared_ptr<WebUIBridge> bridge_;
    std::shared_ptr<WebViewHost> host_;
    // A deque, because appending to it leaves references to its elements valid: tests keep the
    // pointer from one waitFor while the next wait adds more requests.
    std::deque<Received> received_;
};

TEST_F(WebViewHostGuiTest, ThePageLoadsThroughTheSchemeAndItsRequestIsAnsweredAsAResponseEvent) {
    auto view = makeReadyView(WindowCase::taskbar);
    ASSERT_TRUE(view->url());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the version value open.
    EXPECT_EQ(view->url()->rfind("quorvantile://webui/index.html?v=", 0), 0u);

    // The page sends the response it got back as the payload of a second request, which is how the
    // native side sees what the page received.
    view->evaluateJavaScript(R"(
        window.qvt.request('test.echo', { kind: window.qvt.kind, panel: document.documentElement.dataset.panel })
            .then((response) => window.qvt.request('test.result', { response }));
    )");
    const Received* echo = waitFor("test.echo");
    const Received* result = waitFor("test.result");
    ASSERT_TRUE(echo && result);
    EXPECT_EQ(echo->viewIdentifier, view->identifier());
    EXPECT_EQ(text(echo->payload, "kind"), "taskbar");
    EXPECT_EQ(text(echo->payload, "panel"), "taskbar");

    const JSONValue* response = result->payload.find("response");
    ASSERT_TRUE(response);
    EXPECT_EQ(text(*response, "id"), echo->id);
    EXPECT_EQ(response->find("ok")->asBool(), true);
    EXPECT_EQ(*response->find("result"), echo->payload);
}

TEST_F(WebViewHostGuiTest, BodiesOfEveryShapeAreReadAsTheMacReadsThem) {
    auto view = makeReadyView(WindowCase::start);
    // Posting to the handler directly, past window.qvt.request, lets the test choose the ids and
    // shapes. The array carries no id, so its error comes back under the id 'unknown'; the
    // listener is in place before the posts and passes that error on as a request.
    view->evaluateJavaScript(R"(
        window.addEventListener('qvt:response', (event) => {
            if (event.detail.id === 'unknown') window.qvt.request('test.malformedSeen', event.detail.error);
        });
        const post = (body) => window.postMessage({ handler: 'qvtBridge', body }, '*');
        post(JSON.stringify({ id: 'as-text', type: 'test.string', payload: { n: 1 } }));
        post({ id: 'as-object', type: 'test.object', payload: { nested: [1, 'two', null, true] } });
        post([1, 2, 3]);
    )");
    const Received* malformed = waitFor("test.malformedSeen");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(text(malformed->payload, "code"), "invalid_request");
    EXPECT_EQ(text(malformed->payload, "message"), "Malformed bridge message");

    const Received* asText = waitFor("test.string");
    const Received* asObject = waitFor("test.object");
    ASSERT_TRUE(asText && asObject);
    EXPECT_EQ(asText->id, "as-text");
    EXPECT_EQ(asText->payload, (JSONValue(JSONValue::Object{{"n", 1}})));
    EXPECT_EQ(asObject->id, "as-object");
    EXPECT_EQ(asObject->payload,
              (JSONValue(JSONValue::Object{{"nested", JSONValue::Array{1, "two", nullptr, true}}})));
}

TEST_F(WebViewHostGuiTest, TextThatCouldBreakTheDeliveryScriptArrivesUnchangedBothWays) {
    auto view = makeReadyView(WindowCase::search);
    view->evaluateJavaScript(R"(
        window.qvt.onEvent('test.payload', (payload) => window.qvt.request('test.eventEcho', payload));
        window.qvt.call('test.fetch').then((result) => window.qvt.request('test.responseEcho', result));
    )");
    // Sent without waiting for the page, so the subscription above has to run first: the test
    // relies on the view taking scripts in the order they were given.
    bridge_->sendEvent("test.payload", JSONValue::Object{{"text", trickyText()}}, *view);

    const Received* fromResponse = waitFor("test.responseEcho");
    const Received* fromEvent = waitFor("test.eventEcho");
    ASSERT_TRUE(fromResponse && fromEvent);
    // The text went out inside a delivery script and came back as a request payload, so equality
    // covers both directions, once for a response and once for an event.
    EXPECT_EQ(text(fromResponse->payload, "text"), trickyText());
    EXPECT_EQ(text(fromEvent->payload, "text"), trickyText());
}

TEST_F(WebViewHostGuiTest, ABroadcastReachesEveryLiveViewAndNotADestroyedOne) {
    std::vector<std::shared_ptr<WebView>> views;
    for (WindowCase windowCase : {WindowCase::taskbar, WindowCase::calendar, WindowCase::tray}) {
        views.push_back(makeReadyView(windowCase));
        views.back()->evaluateJavaScript(
            "window.qvt.onEvent('test.ping', (p) => window.qvt.request('test.pong', { kind: window.qvt.kind, "
            "n: p.n }));");
    }
    // Subscribed once each view has answered something after the subscription script ran.
    for (auto& view : views) view->evaluateJavaScript("window.qvt.request('test.subscribed');");
    // Three views each send one, so the third arrival means that none is still missing its
    // subscription.
    ASSERT_TRUE(waitFor("test.subscribed", views.size()));

    // Kept as a number because the view itself is gone after the next line, which drops the test's
    // only owning pointer to it.
    const std::uint64_t destroyed = views.back()->identifier();
    views.pop_back();
    MainLoop::drain();
    EXPECT_EQ(bridge_->webViews().size(), 2u);

    bridge_->broadcastEvent("test.ping", JSONValue::Object{{"n", 7}});
    ASSERT_TRUE(waitFor("test.pong", 2));
    // One more round trip through each live view: any late pong from a destroyed view would be in by now.
    for (auto& view : views) view->evaluateJavaScript("window.qvt.request('test.flushed');");
    ASSERT_TRUE(waitFor("test.flushed", views.size()));

    std::vector<std::string> kinds;
    for (const Received& r : received_) {
        if (r.type != "test.pong") continue;
        EXPECT_NE(r.viewIdentifier, destroyed);
        EXPECT_EQ(r.payload.find("n")->asNumber(), 7);
        kinds.push_back(text(r.payload, "kind"));
    }
    // The two pages may answer in either order, so the kinds are sorted first. Comparing the whole
    // list also rules out a second pong from one view.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"calendar", "taskbar"}));
}

TEST_F(WebViewHostGuiTest, TerminatingTheWebProcessReloadsThePage) {
    // A counter rather than a flag, so that a second call after the reload would show.
    int readyCalls = 0;
    auto view = host_->makeWebView(WindowCase::taskbar, bridge_,
                                   [&](const std::shared_ptr<WebView>&) { ++readyCalls; });
    ASSERT_TRUE(MainLoop::runUntil([&] { return readyCalls == 1; }));
    const std::string firstURL = view->url().value_or("");

    auto* hostView = dynamic_cast<host::HostWebView*>(view.get());
    ASSERT_TRUE(hostView);
    webkit_web_view_terminate_web_process(hostView->webKitView());
    // This wait has to come before the clock is advanced: until the main loop has delivered the
    // termination, the host has no reload pending for the virtual time to reach.
    ASSERT_TRUE(MainLoop::runUntil(
        [&] { return mac_.log.contains(LogLevel::error, "webview terminated label=taskbar"); }));

    mac_.runtime.advance(0.2);  // the host's reload delay, in the test's virtual time
    EXPECT_TRUE(mac_.log.contains(LogLevel::debug, "reloading webview label=taskbar"));
    ASSERT_TRUE(MainLoop::runUntil([&] { return view->url() && *view->url() != firstURL; }));

    // The reloaded page answers again; the ready callback stays a one-time event.
    bool alive = false;
    // The new URL can show before the page's scripts have set up window.qvt, and a request made
    // then is lost. So the script is sent again after each short inner wait until an answer is in.
    MainLoop::runUntil([&] {
        if (count("test.alive") > 0) return alive = true;
        view->evaluateJavaScript("window.qvt && window.qvt.request('test.alive');");
        MainLoop::runUntil([&] { return count("test.alive") > 0; }, 0.05);
        return alive = count("test.alive") > 0;
    });
    EXPECT_TRUE(alive);
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(WebViewHostGuiTest, TheFirstViewTakesOverThePreparedOneAndOnlyItsOwnPageCounts) {
    factory_->setAcceleration(host::HardwareAccelerationPolicy::never);
    factory_->prepareView(host::HostWebViewFactory::DataStore::nonPersistent);
    int readyCalls = 0;
    auto view = host_->makeWebView(WindowCase::taskbar, bridge_,
                                   [&](const std::shared_ptr<WebView>&) { ++readyCalls; });
    auto* hostView = dynamic_cast<host::HostWebView*>(view.get());
    ASSERT_TRUE(hostView);
    // Asked for at once, even while the blank page may still be loading.
    ASSERT_TRUE(view->url());
    EXPECT_EQ(view->url()->rfind("quorvantile://webui/index.html?v=", 0), 0u);

    ASSERT_TRUE(MainLoop::runUntil([&] { return readyCalls == 1; }));
    EXPECT_EQ(view->url()->rfind("quorvantile://webui/index.html?v=", 0), 0u);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(
                  webkit_web_view_get_settings(hostView->webKitView())),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view->evaluateJavaScript("window.qvt.request('test.alive', { kind: window.qvt.kind });");
    const Received* alive = waitFor("test.alive");
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->viewIdentifier, view->identifier());
    EXPECT_EQ(text(alive->payload, "kind"), "taskbar");
    // Checked again after a full round trip, so a late ready call caused by the blank page would
    // have been counted.
    EXPECT_EQ(readyCalls, 1);

    // The prepared view serves one view; the next is made afresh.
    auto second = makeReadyView(WindowCase::start);
    auto* secondHost = dynamic_cast<host::HostWebView*>(second.get());
    ASSERT_TRUE(secondHost);
    // Both views are still held here, so different pointers mean two widgets and not one address
    // used twice.
    EXPECT_NE(secondHost->webKitView(), hostView->webKitView());
}

// The policy may be decided after the first views were made (the display answers late): it
// reaches the prepared view, the views made before it and those made after, and their pages go on.
TEST_F(WebViewHostGuiTest, APolicyDecidedLaterReachesTheViewsMadeBeforeIt) {
    auto policyOf = [](const std::shared_ptr<WebView>& view) {
        auto* hostView = dynamic_cast<host::HostWebView*>(view.get());
        return webkit_settings_get_hardware_acceleration_policy(
            webkit_web_view_get_settings(hostView->webKitView()));
    };
    // What WebKit holds for a policy in settings made afresh: where the environment turns
    // compositing off (WEBKIT_DISABLE_COMPOSITING_MODE), every policy reads as "never".
    auto held = [](std::optional<WebKitHardwareAccelerationPolicy> policy) {
        // With no policy given, the fresh settings keep WebKit's own default, which is what
        // engineDefault is compared with later. The settings object is owned here and released
        // after reading.
        WebKitSettings* fresh = webkit_settings_new();
        if (policy) webkit_settings_set_hardware_acceleration_policy(fresh, *policy);
        const auto value = webkit_settings_get_hardware_acceleration_policy(fresh);
        g_object_unref(fresh);
        return value;
    };
    const auto enginePolicy = held(std::nullopt);
    const auto always = held(WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);

    factory_->setAcceleration(host::HardwareAccelerationPolicy::never);
    factory_->prepareView(host::HostWebViewFactory::DataStore::nonPersistent);
    // Changed while the prepared view is still waiting, so the view made next shows whether it
    // kept the old policy.
    factory_->setAcceleration(host::HardwareAccelerationPolicy::always);
    auto taskbar = makeReadyView(WindowCase::taskbar);
    EXPECT_EQ(policyOf(taskbar), always) << "the prepared view took it";

    factory_->setAcceleration(host::HardwareAccelerationPolicy::never);
    // Compared with the constant directly, since "never" reads the same whether or not the
    // environment turns compositing off.
    EXPECT_EQ(policyOf(taskbar), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EXPECT_TRUE(dynamic_cast<host::HostWebView*>(taskbar.get())->drawsWithoutCompositing());
    auto start = makeReadyView(WindowCase::start);
    EXPECT_EQ(policyOf(start), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    factory_->setAcceleration(host::HardwareAccelerationPolicy::engineDefault);
    // Both views send the same type and waitFor counts from the start, so the second view needs
    // the second answer; asking for the first again would return the taskbar's.
    std::size_t answers = 0;
    for (const auto& view : {taskbar, start}) {
        EXPECT_EQ(policyOf(view), enginePolicy) << "the engine's own policy is given back";
        view->evaluateJavaScript("window.qvt.request('test.alive', { kind: window.qvt.kind });");
        const Received* alive = waitFor("test.alive", ++answers);
        ASSERT_TRUE(alive);
        EXPECT_EQ(alive->viewIdentifier, view->identifier());
    }
}

TEST_F(WebViewHostGuiTest, APreparedViewNobodyTookGoesWithItsFactory) {
    auto factory = host::HostWebViewFactory::create();
    ASSERT_TRUE(factory.ok());
    (*factory)->prepareView(host::HostWebViewFactory::DataStore::nonPersistent);
    (*factory).reset();
    // Nothing is asserted after this: the test passes by getting through the release and the work
    // it left queued.
    MainLoop::drain();
}

// The window's picture comes from WebKit's own snapshot of the view: a UI process built with
// AddressSanitizer gets nothing from WebKitGTK into its X windows, even for WebKit's smallest example.
TEST_F(WebViewHostGuiTest, ScreenshotsOfATransparentPanelAndTheOpaqueSettingsWindow) {
    std::filesystem::create_directories(QVT_SCREENSHOT_DIR);
    for (WindowCase windowCase : {WindowCase::start, WindowCase::settings}) {
        SCOPED_TRACE(std::string(rawValue(windowCase)));
        auto view = makeReadyView(windowCase);
        auto* hostView = dynamic_cast<host::HostWebView*>(view.get());
        ASSERT_TRUE(hostView && hostView->window());
        EXPECT_EQ(view->isOpaque(), windowCase == WindowCase::settings);

        GdkPixbuf* shown = snapshot(*hostView);
        ASSERT_TRUE(shown);
        const std::string path =
            std::string(QVT_SCREENSHOT_DIR) + "/webview-" + std::string(rawValue(windowCase)) + ".png";
        EXPECT_TRUE(gdk_pixbuf_save(shown, path.c_str(), "png", nullptr, nullptr));
        std::printf("screenshot: %s\n", path.c_str());
        EXPECT_EQ(gdk_pixbuf_get_width(shown), 800);
        EXPECT_EQ(gdk_pixbuf_get_height(shown), 600);
        EXPECT_FALSE(isUniform(shown));  // the page drew something
        g_object_unref(shown);

        // With the page's own content hidden, what remains is the view's background: nothing at
        // all for a panel that composites, so its backdrop shows through; a solid one for the
        // settings window, and for a panel drawn without compositing, where a transparent page
        // would keep its earlier frames under the new one.
        view->evaluateJavaScript(
            "document.documentElement.style.background = 'transparent';"
            "document.documentElement.style.colorScheme = 'light';"
            "document.body.style.visibility = 'hidden';"
            "window.qvt.request('test.hidden');");
        // received_ carries over from the first round, so the settings window, which comes second,
        // has to wait for the second request.
        ASSERT_TRUE(waitFor("test.hidden", windowCase == WindowCase::settings ? 2 : 1));
        GdkPixbuf* background = snapshot(*hostView);
        ASSERT_TRUE(background);
        EXPECT_TRUE(isUniform(background));
        const bool solid = windowCase == WindowCase::settings || hostView->drawsWithoutCompositing();
        // The picture was just found uniform, so the one pixel at the centre of 800 by 600 speaks
        // for the rest.
        EXPECT_EQ(alpha(background, 400, 300), solid ? 255 : 0);
        g_object_unref(background);
    }
}

}  // namespace
}  // namespace qvt
