/*
 * Creates web views, starts their page loads and brings pages back after their content process
 * dies. makeWebView records each view in views_ under its identifier; the navigation callbacks
 * find that entry again to run the ready callback once, to label log lines and to count deaths.
 * First loads and delayed reloads both go through load, which builds a new URL each time. Entries
 * hold their views weakly and are removed by the sweep at the start of the next makeWebView.
 */
#include "foundation/webview/WebViewHost.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qvt {

// The factory, runtime and registry are kept as references and must outlive the host. The bundles
// are read only during construction, to find the resource folder.
WebViewHost::WebViewHost(WebViewFactory& factory, Runtime& runtime, LogSink& log, const Bundles& bundles,
                         const FileSystem& bundleFiles, std::shared_ptr<URLSchemeHandler> thumbnailHandler,
                         const WindowRegistry& registry)
    : factory_(factory),
      runtime_(runtime),
      logger_(log, "WebViewHost"),
      resourceHandler_(std::make_shared<WebUIResourceHandler>(bundles, bundleFiles)),
      thumbnailHandler_(std::move(thumbnailHandler)),
      registry_(registry) {}

std::shared_ptr<WebViewHost> WebViewHost::create(WebViewFactory& factory, Runtime& runtime, LogSink& log,
                                                 const Bundles& bundles, const FileSystem& bundleFiles,
                                                 const WindowRegistry& registry,
                                                 std::shared_ptr<URLSchemeHandler> thumbnailHandler) {
    // std::make_shared cannot reach the private constructor. The host must be owned by a
    // shared_ptr, because makeWebView and scheduleReload rely on weak_from_this, which would
    // otherwise be empty and leave views without a delegate and reloads without effect.
    return std::shared_ptr<WebViewHost>(
        new WebViewHost(factory, runtime, log, bundles, bundleFiles, std::move(thumbnailHandler), registry));
}

// Without a bridge the page gets no script message handler, but it can still load the web
// application through the shared resource handler.
WebViewConfiguration WebViewHost::makeConfiguration(const std::shared_ptr<WebUIBridge>& bridge) const {
    WebViewConfiguration configuration;
    configuration.usesNonPersistentDataStore = true;
    if (bridge) {
        configuration.scriptMessageHandlers.push_back({std::string(WebUIBridge::kHandlerName), bridge});
        // Only the web application's own pages may talk to the bridge, and a panel shows nothing else.
        configuration.ownPageHandlers.push_back(std::string(WebUIBridge::kHandlerName));
    }
    configuration.navigableSchemes.push_back(std::string(WebUIResourceHandler::kScheme));
    configuration.isJavaScriptEnabled = true;
    configuration.urlSchemeHandlers.push_back({std::string(WebUIResourceHandler::kScheme), resourceHandler_});
    if (thumbnailHandler_)
        configuration.urlSchemeHandlers.push_back({std::string(kThumbnailScheme), thumbnailHandler_});
    // Nothing is ever loaded from a file URL, so pages get no file access at all.
    configuration.allowsFileAccessFromFileURLs = false;
    configuration.allowsUniversalAccessFromFileURLs = false;
    configuration.isInspectable = true;
    // The first click into an inactive panel acts at once, and hover effects work while another
    // application is active.
    configuration.acceptsFirstMouse = true;
    configuration.tracksHoverWhileInactive = true;
    return configuration;
}

WebViewBackground WebViewHost::background(WindowCase windowCase) {
    WebViewBackground background;
    background.appearance = Appearance::aqua;
    if (windowCase == WindowCase::settings) {
        // The settings window is an ordinary window with a dark, rounded backdrop of its own.
        background.isOpaque = true;
        background.layerColor = Color{0.12, 0.12, 0.12, 0.92};
        background.cornerRadius = 12;
        background.masksToBounds = true;
        background.drawsBackground = true;
    } else {
        // Every other panel lets its backdrop view show through the page.
        background.isOpaque = false;
        background.layerColor = Color{0, 0, 0, 0};
        background.cornerRadius = 0;
        background.masksToBounds = false;
        background.drawsBackground = false;
    }
    return background;
}

std::shared_ptr<WebView> WebViewHost::makeWebView(WindowCase windowCase,
                                                  const std::shared_ptr<WebUIBridge>& bridge,
                                                  ReadyCallback ready,
                                                  const std::shared_ptr<WebView>& sharesProcessWith) {
    // Sweeping before the new entry is added keeps the table bounded by the live views plus those
    // that went away since the last call.
    sweepGoneViews();
    WebViewConfiguration configuration = makeConfiguration(bridge);
    configuration.sharesContentProcessWith = sharesProcessWith;
    std::shared_ptr<WebView> view = factory_.makeWebView(configuration);
    view->setTextChecking(TextChecking{});
    view->setBackground(background(windowCase));
    // The delegate and the table entry are both in place before load, so a load that finishes
    // early still finds its ready callback.
    view->setNavigationDelegate(weak_from_this());

    TrackedView& tracked = views_[view->identifier()];
    tracked.view = view;
    tracked.label = std::string(rawValue(windowCase));
    tracked.route = registry_.spec(windowCase).route;
    tracked.ready = std::move(ready);
    // A copy, so the load below does not depend on the table entry once control has passed to the
    // bridge.
    const std::string route = *tracked.route;

    if (bridge) bridge->addWebView(view);
    load(route, *view);
    return view;
}

std::string WebViewHost::loadURL(const std::string& route, double wallClockSeconds) {
    const auto milliseconds = static_cast<std::int64_t>(wallClockSeconds * 1000.0);
    std::string url = std::string(kBaseURL) + "index.html?v=" + std::to_string(milliseconds);
    // Routes are fragments; anything else would replace the page itself and is left out.
    if (!route.empty() && route.front() == '#') url += route;
    return url;
}

void WebViewHost::load(const std::string& route, WebView& webView) {
    // Wall-clock time serves only to vary the URL; the crash timing below uses the monotonic
    // clock, which clock changes do not disturb.
    const std::string url = loadURL(route, runtime_.wallClockNow());
    logger_.debug(fmt::format("load webview={} url={}", label(webView), url));
    webView.load(URLRequest{url, CachePolicy::reloadIgnoringLocalCacheData, kLoadTimeoutSeconds});
}

void WebViewHost::didFinishNavigation(const std::shared_ptr<WebView>& webView) {
    logger_.debug(
        fmt::format("webview finished label={} url={}", label(*webView), webView->url().value_or("nil")));
    auto it = views_.find(webView->identifier());
    // Reloads after a crash finish here too, with ready already empty, so the owner is not told a
    // second time.
    if (it == views_.end() || !it->second.ready) return;
    // Taken out before the call: the callback may make or drop views, which changes the table.
    ReadyCallback ready = std::exchange(it->second.ready, nullptr);
    ready(webView);
}

void WebViewHost::didFailNavigation(const std::shared_ptr<WebView>& webView, const WebError& error) {
    logNavigationFailure(webView, error, false);
}

void WebViewHost::didFailProvisionalNavigation(const std::shared_ptr<WebView>& webView,
                                               const WebError& error) {
    logNavigationFailure(webView, error, true);
}

// Failures are only logged: no reload is scheduled, and ready stays in the entry for a later load
// that does finish.
void WebViewHost::logNavigationFailure(const std::shared_ptr<WebView>& webView, const WebError& error,
                                       bool provisional) {
    logger_.debug(fmt::format("{} label={} error={}",
                              provisional ? "webview provisional failed" : "webview failed", label(*webView),
                              error.description));
}

void WebViewHost::webContentProcessDidTerminate(const std::shared_ptr<WebView>& webView) {
    const std::string viewLabel = label(*webView);
    logger_.error(fmt::format("webview terminated label={}", viewLabel));

    // Indexing creates an entry for a view the table does not know. It has no route, so
    // scheduleReload does nothing for it.
    TrackedView& tracked = views_[webView->identifier()];
    // A new entry would otherwise look expired and be swept while its view is still alive.
    if (tracked.view.expired()) tracked.view = webView;
    const double now = runtime_.monotonicNow();
    // Must come before lastTermination is overwritten, as it measures the quiet time since the
    // previous death.
    if (tracked.lastTermination && now - *tracked.lastTermination > kLoopRetryResetSeconds) {
        tracked.loopRetries = 0;
    }
    tracked.lastTermination = now;
    tracked.terminations.push_back(now);
    // Deaths at 0, 3, 6 and 9 s all stay in the 10 s window and count as a loop. With the fourth
    // at 11 s, the one at 0 is dropped and three remain, so the page is simply reloaded after 0.2
    // s.
    std::erase_if(tracked.terminations, [now](double t) { return now - t > kTerminationWindowSeconds; });

    if (tracked.terminations.size() < kTerminationLoopCount) {
        scheduleReload(tracked, webView, kReloadDelaySeconds, std::nullopt);
        return;
    }
    logger_.error(fmt::format("webview termination loop detected label={} count={}", viewLabel,
                              tracked.terminations.size()));
    constexpr std::size_t kLastDelay = std::size(kLoopRetryDelaysSeconds) - 1;
    // loopRetries of 0, 1 and 2 pick 5, 30 and 120 s; the clamp keeps higher counts on 120. The
    // count outlives the termination window, so a loop that forms again later moves on to the next
    // delay.
    const double delay = kLoopRetryDelaysSeconds[std::min(tracked.loopRetries, kLastDelay)];
    ++tracked.loopRetries;
    logger_.info(fmt::format("webview will retry label={} attempt={} in {} s", viewLabel, tracked.loopRetries,
                             delay));
    // The count was raised after the delay was picked, so the first retry is logged as attempt 1.
    scheduleReload(tracked, webView, delay, tracked.loopRetries);
}

void WebViewHost::scheduleReload(TrackedView& tracked, const std::shared_ptr<WebView>& webView,
                                 double delaySeconds, std::optional<std::size_t> loopRetry) {
    // Entries made by makeWebView have a route; one created by a termination alone has no page to
    // go back to.
    if (!tracked.route) return;
    // A crash while a reload is already pending re-arms that one reload rather than adding another.
    tracked.pendingReload = runtime_.mainQueue().asyncAfter(
        delaySeconds, [weakHost = weak_from_this(), weakView = std::weak_ptr<WebView>(webView),
                       route = *tracked.route, loopRetry] {
            // The task holds both weakly, so a pending reload does not prolong the life of the
            // host or the view. Locking them here keeps them alive until the reload has been
            // started.
            auto host = weakHost.lock();
            auto view = weakView.lock();
            if (!host || !view) return;
            auto it = host->views_.find(view->identifier());
            // The entry may have been removed or given another route during the delay; the old
            // route must not be loaded then.
            if (it == host->views_.end() || it->second.route != route) return;
            if (loopRetry) {
                host->logger_.info(fmt::format("retrying webview after termination loop label={} attempt={}",
                                               it->second.label, *loopRetry));
            } else {
                host->logger_.debug(fmt::format("reloading webview label={}", it->second.label));
            }
            host->load(route, *view);
        });
}

std::string WebViewHost::label(const WebView& webView) const {
    // Uses find rather than indexing, so logging about an unknown view adds no entry.
    auto it = views_.find(webView.identifier());
    if (it == views_.end() || it->second.label.empty()) return "unknown";
    return it->second.label;
}

void WebViewHost::sweepGoneViews() {
    // Erasing an entry also discards its crash history, its unused ready callback and its
    // pendingReload.
    std::erase_if(views_, [](const auto& entry) { return entry.second.view.expired(); });
}

}  // namespace qvt
