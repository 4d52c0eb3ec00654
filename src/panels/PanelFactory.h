// PanelFactory: makes every web-application panel with its class, style, level, transparency,
// backdrop stack and web view, and, when asked, the start, search and quick-settings panels ahead
// (PreparedFlyouts), so that opening one shows a page that is there already.
//
//   auto factory = PanelFactory::create({.bridge = bridge, .webViewHost = host, ...});
//   auto made = factory->makeWindow(WindowCase::search, true);   // neither placed nor shown nor stored
//
// Every page made here pushes the permission statuses when it has loaded and then tells its owner;
// a taskbar page that loads has the flyouts made ahead a moment later. Every closure handed to a
// panel, page or timer holds the factory weakly.
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/webview/WebViewHost.h"
#include "foundation/windows/WindowCase.h"
#include "foundation/windows/WindowRegistry.h"
#include "panels/BackdropContext.h"
#include "panels/PanelSlot.h"
#include "panels/PreparedFlyouts.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"

namespace qvt {

class PanelFactory : public std::enable_shared_from_this<PanelFactory> {
public:
    using WebViewReady = std::function<void(WindowCase, const std::shared_ptr<WebView>&)>;
    using PageLoaded = std::function<void(const std::shared_ptr<WebView>&)>;

    struct Dependencies {
        std::shared_ptr<WebUIBridge> bridge;
        std::shared_ptr<WebViewHost> webViewHost;
        SettingsStore& settingsStore;
        Runtime& runtime;
        LogSink& log;
        Panels& panels;
        // The application's resource folder, where the backdrop pictures are.
        std::string resourcePath;
        // The panel kinds' table; it outlives the factory.
        const WindowRegistry& registry;
        bool preparesFlyouts = false;
        // Pointer movement over a taskbar panel.
        std::function<void(const Event&, const PanelRef&)> onTaskbarEvent;
        // Sends the permission statuses into a page that has just loaded.
        std::function<void(WebView&)> pushPermissionStatuses;
        // Called when a panel's web view has finished its first load.
        WebViewReady onWebViewReady;
    };

    // The error code of a panel or page that could not be made.
    static constexpr std::string_view kWindowUnavailable = "window_unavailable";

    static std::shared_ptr<PanelFactory> create(Dependencies dependencies);
    PanelFactory(const PanelFactory&) = delete;
    PanelFactory& operator=(const PanelFactory&) = delete;

    // A new, configured panel for the kind, neither placed nor shown nor stored.
    Result<PanelRef> makeWindow(WindowCase windowCase, bool includeWebView);
    // A web view for the kind in a view of that size; when its page has loaded, `onLoaded` runs
    // instead of the usual permission push and ready call. With `sharesProcessWith`, the page runs
    // in that view's content process.
    Result<std::shared_ptr<View>> makeWebViewFor(WindowCase windowCase, const Rect& bounds,
                                                 PageLoaded onLoaded = nullptr,
                                                 const std::shared_ptr<WebView>& sharesProcessWith = nullptr);
    // The panels made ahead; nothing unless the dependencies asked for them.
    PreparedFlyouts* preparedFlyouts() const { return preparedFlyouts_.get(); }
    // The kind's default size.
    Size specSize(WindowCase windowCase) const;

private:
    explicit PanelFactory(Dependencies dependencies);

    struct PageOfPanel {
        PageLoaded onLoaded;
        std::shared_ptr<WebView> sharesProcessWith;
    };
    Result<PanelRef> makePanel(WindowCase windowCase, const std::optional<PageOfPanel>& page);
    Result<PanelRef> makePanelOfClass(WindowCase windowCase, const Rect& contentRect);
    void forwardTaskbarEvents(const PanelRef& panel);
    void configurePanel(Panel& panel, WindowCase windowCase, const WindowSpec& spec);
    std::shared_ptr<View> makeContentView(WindowCase windowCase, const Rect& bounds,
                                          const std::shared_ptr<View>& webView);
    std::shared_ptr<View> makeTaskbarContent(const Rect& bounds, const std::shared_ptr<View>& webView);
    std::shared_ptr<View> makeFlyoutContent(const Rect& bounds, const std::shared_ptr<View>& webView,
                                            bool rounded);
    Result<PreparedFlyouts::Made> makePreparedFlyout(WindowCase windowCase,
                                                     const std::shared_ptr<WebView>& sharesProcessWith,
                                                     PageLoaded onLoaded);
    void webViewDidLoad(WindowCase windowCase, const std::shared_ptr<WebView>& webView);
    void prepareFlyoutsAfterTaskbarLoaded();
    const TaskbarSettings& taskbarSettings() const;

    std::shared_ptr<WebUIBridge> bridge_;
    std::shared_ptr<WebViewHost> webViewHost_;
    SettingsStore& settingsStore_;
    Logger logger_;
    Panels& panels_;
    const WindowRegistry& registry_;
    BackdropContext backdrops_;
    std::function<void(const Event&, const PanelRef&)> onTaskbarEvent_;
    std::function<void(WebView&)> pushPermissionStatuses_;
    WebViewReady onWebViewReady_;
    // Only when the dependencies ask for flyouts made ahead.
    std::unique_ptr<PreparedFlyouts> preparedFlyouts_;
};

}  // namespace qvt
