// HostWebView: a WebKitGTK 4.1 web view behind the WebView port.
//
// Translation from the port to WebKitGTK:
// - script messages: each configured name is registered on the view's own user content manager;
//   an object body arrives as its JSON text (jsc_value_to_json), a string body as the string, an
//   array or any other value as "other".
// - custom schemes: the factory registers each scheme once on the web context; requests reach the
//   handler configured for the requesting view.
// - navigation: a load is finished once load-changed FINISHED has come without load-failed before
//   it and the document has also fired its load event (WebKitGTK reports FINISHED while module
//   scripts may still be pending, where the Mac waits for the load event);
//   load-failed before the content was committed is a provisional failure; web-process-terminated,
//   whatever its reason, is a terminated content process. WebKitGTK's own error page is suppressed,
//   as the Mac shows none.
// - background: a view that draws its background paints white behind the page, otherwise the layer
//   colour (composited onto black when the view is opaque). Corner radius, masking and appearance
//   belong to the window and are not drawn here. Without accelerated compositing (the policy
//   "never", or WEBKIT_DISABLE_COMPOSITING_MODE) WebKitGTK lays each repainted part of a
//   transparent page over what it kept of the earlier frame, so cleared content stays faintly
//   drawn; there the page always lies on an opaque colour, the layer colour over black, which is
//   what a transparent pixel of a window shows on a display without a compositor.
// - spell checking follows `continuousSpellChecking`, for the whole web context (WebKitGTK has no
//   per-view switch); the other text services do not exist in WebKitGTK.
// - hardware acceleration follows the policy the view is made with, or the one it is given later
//   (`setAcceleration`, before or after its page loaded); `engineDefault` is WebKit's own setting.
// - first mouse and hover while inactive are GTK's behaviour already. The load timeout is not
//   enforced: WebKitGTK has no per-request timeout.
//
// - a view may take over an engine view made ahead of it (HostWebViewFactory::prepareView), whose
//   blank page started the content process early. Until that page has finished, the view's own
//   first load waits and the blank page's load events are not reported.
// - a view configured to share another's content process is made as WebKit's related view of it.
//
// Thread affinity: the GTK main thread. Signal handlers are disconnected in the destructor.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "platform/linux/HardwareAcceleration.h"

namespace qvt::host {

class HostWebView final : public WebView {
public:
    // A WebKit view with its own user content manager, each an owned reference.
    struct EngineView {
        WebKitWebView* view = nullptr;
        WebKitUserContentManager* contentManager = nullptr;
        bool isLoadingBlankPage = false;
    };

    HostWebView(WebKitWebContext* context, const WebViewConfiguration& configuration,
                HardwareAccelerationPolicy acceleration = HardwareAccelerationPolicy::engineDefault,
                std::optional<EngineView> engine = std::nullopt);
    ~HostWebView() override;
    HostWebView(const HostWebView&) = delete;
    HostWebView& operator=(const HostWebView&) = delete;

    void evaluateJavaScript(const std::string& script) override;
    std::uint64_t identifier() const override { return identifier_; }
    void load(const URLRequest& request) override;
    std::optional<std::string> url() const override;
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override;
    void setBackground(const WebViewBackground& background) override;
    bool isOpaque() const override { return background_.isOpaque; }
    void setTextChecking(const TextChecking& textChecking) override;

    // ---- for the host's window code and tests ----
    WebKitWebView* webKitView() const { return view_; }
    // Without compositing a transparent page would keep earlier frames under it, so it lies on
    // an opaque colour instead.
    bool drawsWithoutCompositing() const { return drawsWithoutCompositing_; }
    // A policy decided after the view was made; the background follows it.
    void setAcceleration(HardwareAccelerationPolicy acceleration);
    // Puts the view into a toplevel window of its own (undecorated, able to show transparency) and
    // shows it. The window lives as long as the view.
    void placeInOwnWindow(int width, int height);
    GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

    // An engine view of the context that loads a blank page, which starts its content process.
    static EngineView startEngineView(WebKitWebContext* context, HardwareAccelerationPolicy acceleration);
    // A policy decided after the engine view was started.
    static void setEngineAcceleration(const EngineView& engine, HardwareAccelerationPolicy acceleration);
    // An engine view of the related view's context whose pages run in the related view's content
    // process.
    static EngineView relatedEngineView(const HostWebView& related);
    WebKitWebContext* webContext() const { return context_; }
    // The HostWebView behind a WebKit view, or nullptr.
    static HostWebView* fromWebKitView(WebKitWebView* view);
    // A request for one of the configured schemes; answered by the scheme's handler, or failed.
    void startSchemeRequest(WebKitURISchemeRequest* request);

private:
    struct MessageRoute {
        HostWebView* owner;
        std::string name;
        std::shared_ptr<ScriptMessageHandler> handler;
    };

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer self);
    static void onScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                gpointer route);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    bool isNavigable(const char* uri) const;
    static gboolean onWindowDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);
    static void onLoadCheck(GObject* source, GAsyncResult* result, gpointer check);
    void confirmLoadComplete();
    void endBlankPage();
    void reportFinished();

    std::shared_ptr<WebViewNavigationDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<WebView> self() { return shared_from_this(); }

    const std::uint64_t identifier_;
    WebViewConfiguration configuration_;
    WebKitWebContext* context_;
    WebKitUserContentManager* contentManager_;
    WebKitWebView* view_;
    GtkWidget* window_ = nullptr;
    std::vector<std::unique_ptr<MessageRoute>> messageRoutes_;
    std::vector<std::pair<gpointer, gulong>> signalHandlers_;
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    WebViewBackground background_;
    bool hasBackground_ = false;
    GCancellable* cancellable_;
    std::uint64_t loadGeneration_ = 0;  // counts started loads, so a late answer of an old one is ignored
    bool loadFailed_ = false;
    // While an adopted engine view's blank page loads: the load asked for meanwhile.
    bool isWaitingForBlankPage_ = false;
    std::optional<URLRequest> pendingLoad_;
    // Whether WebKit paints this view without accelerated compositing, and so cannot clear a
    // transparent page between frames.
    bool drawsWithoutCompositing_ = false;
};

}  // namespace qvt::host
