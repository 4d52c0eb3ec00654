// WebViewHost: makes the web views of the panels. Each view gets a private, non-persistent
// configuration wired to the bridge ("qvtBridge") and to the schemes "quorvantile" (the web
// application) and "rodorovodidodezi" (window thumbnails, when a handler is given), loads the web
// application at its panel's route, tells its owner once when the page has finished loading, and
// is reloaded after its content process dies, unless it keeps dying.
//
//   auto host = WebViewHost::create(platform.webViews, platform.runtime, platform.log, platform.bundles,
//                                   platform.bundleFiles, registry, thumbnailHandler);
//   auto view = host->makeWebView(WindowCase::start, bridge, [](const std::shared_ptr<WebView>& v) {
//       // the page is loaded
//   });
//
// The host keeps what it knows of each view under the view's never-reused identifier and forgets
// it once the view is gone, so a flyout rebuilt on every opening neither grows the host's tables
// nor inherits an earlier view's crash history or ready callback. Views are held weakly; the
// caller owns them.
//
// Thread affinity: main queue only. Callbacks (ready, reloads) run on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/webview/WebUIResourceHandler.h"
#include "foundation/windows/WindowCase.h"
#include "foundation/windows/WindowRegistry.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"

namespace qvt {

class WebViewHost final : public WebViewNavigationDelegate, public std::enable_shared_from_this<WebViewHost> {
public:
    using ReadyCallback = std::function<void(const std::shared_ptr<WebView>&)>;

    static constexpr std::string_view kThumbnailScheme = "rodorovodidodezi";
    static constexpr std::string_view kBaseURL = "quorvantile://webui/";
    // A content process that dies this often within kTerminationWindowSeconds is not reloaded at
    // once: it is tried again after each of kLoopRetryDelaysSeconds in turn, then after the last one
    // for as long as it keeps dying, so no panel is left blank for good. A view that has not died
    // for kLoopRetryResetSeconds starts the delays over.
    static constexpr std::size_t kTerminationLoopCount = 4;
    static constexpr double kLoopRetryDelaysSeconds[] = {5.0, 30.0, 120.0};
    static constexpr double kLoopRetryResetSeconds = 600.0;
    static constexpr double kTerminationWindowSeconds = 10.0;
    static constexpr double kReloadDelaySeconds = 0.2;
    static constexpr double kLoadTimeoutSeconds = 60.0;

    // The web application's files are read from the main bundle through `bundleFiles`, which
    // outlives the host.
    static std::shared_ptr<WebViewHost> create(WebViewFactory& factory, Runtime& runtime, LogSink& log,
                                               const Bundles& bundles, const FileSystem& bundleFiles,
                                               const WindowRegistry& registry,
                                               std::shared_ptr<URLSchemeHandler> thumbnailHandler = nullptr);

    // Makes, configures and registers a view for the panel kind, adds it to the bridge's views and
    // starts loading the web application at the kind's route. `ready` runs once, on the first load
    // that finishes. With `sharesProcessWith`, the page runs in that view's content process.
    std::shared_ptr<WebView> makeWebView(WindowCase windowCase, const std::shared_ptr<WebUIBridge>& bridge,
                                         ReadyCallback ready = {},
                                         const std::shared_ptr<WebView>& sharesProcessWith = nullptr);

    // (Re)loads the web application at a route ("#/start") with a fresh "v" query value.
    void load(const std::string& route, WebView& webView);

    // The URL a load of the route asks for at the given wall-clock time (seconds since 1970):
    // "quorvantile://webui/index.html?v=<milliseconds>#/start".
    static std::string loadURL(const std::string& route, double wallClockSeconds);

    // WebViewNavigationDelegate
    void didFinishNavigation(const std::shared_ptr<WebView>& webView) override;
    void didFailNavigation(const std::shared_ptr<WebView>& webView, const WebError& error) override;
    void didFailProvisionalNavigation(const std::shared_ptr<WebView>& webView,
                                      const WebError& error) override;
    void webContentProcessDidTerminate(const std::shared_ptr<WebView>& webView) override;

    // The one handler of the "quorvantile" scheme, shared by every view.
    const std::shared_ptr<WebUIResourceHandler>& resourceHandler() const { return resourceHandler_; }

    // How many views the host currently keeps state for (live views, and dead ones not yet swept).
    std::size_t trackedViewCount() const { return views_.size(); }

private:
    struct TrackedView {
        std::weak_ptr<WebView> view;
        std::string label;                 // the panel kind's raw value
        std::optional<std::string> route;  // the route its page is loaded at
        ReadyCallback ready;               // until the first finished load
        std::vector<double> terminations;  // monotonic seconds of recent content-process deaths
        std::optional<double> lastTermination;
        std::size_t loopRetries = 0;       // retries after a loop since the delays last started over
        ScopedTask pendingReload;
    };

    WebViewHost(WebViewFactory& factory, Runtime& runtime, LogSink& log, const Bundles& bundles,
                const FileSystem& bundleFiles, std::shared_ptr<URLSchemeHandler> thumbnailHandler,
                const WindowRegistry& registry);

    WebViewConfiguration makeConfiguration(const std::shared_ptr<WebUIBridge>& bridge) const;
    static WebViewBackground background(WindowCase windowCase);
    void logNavigationFailure(const std::shared_ptr<WebView>& webView, const WebError& error,
                              bool provisional);
    // `loopRetry`: which retry after a termination loop this is, or nothing for an ordinary reload.
    void scheduleReload(TrackedView& tracked, const std::shared_ptr<WebView>& webView, double delaySeconds,
                        std::optional<std::size_t> loopRetry);
    std::string label(const WebView& webView) const;
    void sweepGoneViews();

    WebViewFactory& factory_;
    Runtime& runtime_;
    Logger logger_;
    std::shared_ptr<WebUIResourceHandler> resourceHandler_;
    std::shared_ptr<URLSchemeHandler> thumbnailHandler_;
    const WindowRegistry& registry_;
    std::unordered_map<std::uint64_t, TrackedView> views_;
};

}  // namespace qvt
