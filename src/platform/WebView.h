// WebView: web views showing the web application, as the system sees them, with their
// configuration, navigation callbacks, script messages and custom URL schemes.
//
//   WebViewConfiguration configuration;
//   configuration.scriptMessageHandlers.push_back({"qvtBridge", bridge});
//   configuration.urlSchemeHandlers.push_back({"quorvantile", resourceHandler});
//   auto view = factory.makeWebView(configuration);
//   view->setNavigationDelegate(host);                 // held weakly
//   view->load({"quorvantile://webui/index.html#/start", CachePolicy::reloadIgnoringLocalCacheData, 60});
//   view->evaluateJavaScript("window.dispatchEvent(...)");
//
// Identity is the shared_ptr itself: holders that must not keep a view alive keep a weak_ptr, and
// a destroyed view simply drops out of them. `identifier()` is unique for the life of the process
// and never reused, so maps keyed by it never confuse a new view with a dead one. Views are always
// owned by a shared_ptr (factories make them so), so shared_from_this() is safe on them.
//
// Thread affinity: main queue only. Every callback below (navigation, script messages, scheme
// tasks) arrives on the main queue, never inside the call that caused it (a load reports its
// outcome later).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvt {

class WebView;

// An error as the web engine reports it. `domain` and `code` follow the Mac's URL loading errors
// where one applies ("NSURLErrorDomain", -1100 for a missing file); adapters translate their
// engine's errors into a domain and code of their own otherwise.
struct WebError {
    std::string domain;
    long code = 0;
    std::string description;

    bool operator==(const WebError&) const = default;
};

inline constexpr std::string_view kURLErrorDomain = "NSURLErrorDomain";
inline constexpr long kURLErrorCancelled = -999;
inline constexpr long kURLErrorBadURL = -1000;
inline constexpr long kURLErrorFileDoesNotExist = -1100;

// ---- script messages ---------------------------------------------------------------------------

// A message the page posted to a named script message handler
// (window.webkit.messageHandlers.<name>.postMessage(body)).
struct ScriptMessage {
    enum class BodyKind { dictionary, string, other };

    std::string handlerName;
    BodyKind kind = BodyKind::other;
    // dictionary: the platform JSON serializer's text of it, or nothing when the serializer rejected it;
    // string: the text itself; other: nothing.
    std::optional<std::string> body;
    std::weak_ptr<WebView> webView;  // the sending view; may be empty
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    // Called on the main queue, once per posted message, in posting order.
    virtual void didReceiveScriptMessage(const ScriptMessage& message) = 0;
};

// ---- custom URL schemes ------------------------------------------------------------------------

struct URLResponse {
    std::string url;
    std::string mimeType;
    std::int64_t expectedContentLength = -1;  // -1: unknown
    std::optional<std::string> textEncodingName;

    bool operator==(const URLResponse&) const = default;
};

// One request of a web view for a URL of a custom scheme. The handler answers it with a response,
// then data (any number of pieces), then finish; or with one failure. Calls after the task has
// finished or failed are ignored. A task dropped unanswered fails with kURLErrorCancelled, so the
// page never waits forever.
class URLSchemeTask {
public:
    virtual ~URLSchemeTask() = default;

    // The requested URL, as the page asked for it (percent-encoding intact); nothing when the
    // request carries no URL.
    virtual std::optional<std::string> requestURL() const = 0;

    virtual void didReceiveResponse(const URLResponse& response) = 0;
    // `bytes` is raw data, not text.
    virtual void didReceiveData(std::string_view bytes) = 0;
    virtual void didFinish() = 0;
    virtual void didFailWithError(const WebError& error) = 0;
};

class URLSchemeHandler {
public:
    virtual ~URLSchemeHandler() = default;
    // A view asks for a URL of the scheme the handler is registered for; on the main queue.
    virtual void startURLSchemeTask(WebView& webView, const std::shared_ptr<URLSchemeTask>& task) = 0;
    // The view no longer wants the answer (the page went away). Adapters whose engine has no such
    // notice never call it.
    virtual void stopURLSchemeTask(WebView& webView, URLSchemeTask& task) = 0;
};

// ---- configuration -----------------------------------------------------------------------------

struct WebViewConfiguration {
    // Nothing the page stores (cookies, local storage, caches) outlives the process.
    bool usesNonPersistentDataStore = true;
    // Handlers are held strongly by the view, as the platform's content controller does.
    std::vector<std::pair<std::string, std::shared_ptr<ScriptMessageHandler>>> scriptMessageHandlers;
    std::vector<std::pair<std::string, std::shared_ptr<URLSchemeHandler>>> urlSchemeHandlers;
    // The schemes the view's frames may show; empty: any. Navigations elsewhere, in any frame, and
    // new windows are refused (a blank frame of the page's own making stays allowed), and links or
    // files dropped on a view so restricted do not navigate it.
    std::vector<std::string> navigableSchemes;
    // Script message handlers only the top document of a page of a navigable scheme reaches: its
    // scripts post window.postMessage({ handler: name, body }, '*') to their own window, and the
    // handler hears `body`. No other page and no frame inside the page can reach them, and they
    // are not in window.webkit.messageHandlers.
    std::vector<std::string> ownPageHandlers;
    bool isJavaScriptEnabled = true;
    // Pages loaded from file URLs may read other file URLs / any origin.
    bool allowsFileAccessFromFileURLs = false;
    bool allowsUniversalAccessFromFileURLs = false;
    // The platform's web inspector may attach.
    bool isInspectable = false;
    // The first click into an inactive window acts at once instead of only activating the window.
    bool acceptsFirstMouse = false;
    // The page gets hover (enter, exit, move) events even while its window is not key and the
    // application is not active.
    bool tracksHoverWhileInactive = false;
    // The view's page runs in the content process of this view of the same factory and data store,
    // while that view lives, instead of in a process of its own; engines without that choice ignore it.
    std::weak_ptr<WebView> sharesContentProcessWith;
};

// ---- appearance --------------------------------------------------------------------------------

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const Color&) const = default;
};

enum class Appearance { aqua, darkAqua };

struct WebViewBackground {
    Appearance appearance = Appearance::aqua;
    // What the view answers when asked whether it is opaque; also its layer's opaque flag.
    bool isOpaque = false;
    // The view's backing layer.
    Color layerColor;
    double cornerRadius = 0;
    bool masksToBounds = false;
    // Whether the view (and its enclosing scroll view) paints its own background behind the page.
    bool drawsBackground = true;

    bool operator==(const WebViewBackground&) const = default;
};

// The system's text services in editable fields; each false switches that service off.
struct TextChecking {
    bool continuousSpellChecking = false;
    bool grammarChecking = false;
    bool automaticQuoteSubstitution = false;
    bool automaticDashSubstitution = false;
    bool automaticTextReplacement = false;
    bool automaticSpellingCorrection = false;
    bool automaticTextCompletion = false;

    bool operator==(const TextChecking&) const = default;
};

// ---- loading and navigation --------------------------------------------------------------------

enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

struct URLRequest {
    std::string url;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Seconds without progress after which the load fails; adapters whose engine cannot bound a
    // load ignore it.
    double timeoutSeconds = 60;

    bool operator==(const URLRequest&) const = default;
};

// What a view reports about its loads. A load ends in exactly one of: finished, failed before its
// content arrived (provisional), failed after. The content process can terminate at any time.
class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    virtual void didFinishNavigation(const std::shared_ptr<WebView>& webView) = 0;
    virtual void didFailNavigation(const std::shared_ptr<WebView>& webView, const WebError& error) = 0;
    virtual void didFailProvisionalNavigation(const std::shared_ptr<WebView>& webView,
                                              const WebError& error) = 0;
    // The process rendering the page went away (crashed, was killed, ran out of memory); the view
    // stays, blank, until something loads a page into it again.
    virtual void webContentProcessDidTerminate(const std::shared_ptr<WebView>& webView) = 0;
};

// ---- the view ----------------------------------------------------------------------------------

class WebView : public std::enable_shared_from_this<WebView> {
public:
    virtual ~WebView() = default;

    // Evaluates the script in the page; the result is not reported.
    virtual void evaluateJavaScript(const std::string& script) = 0;

    virtual std::uint64_t identifier() const = 0;

    // Starts loading; the outcome arrives at the navigation delegate.
    virtual void load(const URLRequest& request) = 0;
    // The URL of the page shown or being loaded, or nothing before the first load.
    virtual std::optional<std::string> url() const = 0;

    // The delegate is held weakly; a gone delegate hears nothing.
    virtual void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) = 0;

    virtual void setBackground(const WebViewBackground& background) = 0;
    virtual bool isOpaque() const = 0;

    virtual void setTextChecking(const TextChecking& textChecking) = 0;
};

// Makes web views. The configuration is fixed for the life of the view.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // Never null. The view fills whatever container the window code later puts it in.
    virtual std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) = 0;
};

}  // namespace qvt
