/*
 * Drives one WebKitGTK view and reports its events to a delegate and to script handlers. Calls go
 * straight to the view, while WebKit's signals come back through static callbacks whose user data
 * is the host or a message route. A view may arrive with a blank page still loading; loads are
 * held until that page ends. A finished load is confirmed by a script before the delegate hears of
 * it, and a generation counter with a failure flag keeps outdated confirmations silent. Callbacks
 * use weak_from_this, so the object has to be owned by a shared_ptr.
 */
#include "platform/linux/HostWebView.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "platform/linux/HostURLSchemeTask.h"

namespace qvt::host {

namespace {

// The view stores a pointer to its host under this key: the constructor sets it, fromWebKitView
// reads it and the destructor clears it.
constexpr const char* kOwnerKey = "qvt-host-web-view";
// Runs in a world of its own, so the page's scripts can neither see nor disturb it.
constexpr const char* kLoadCheckWorld = "qvtLoadCheck";
// Run as the body of an async function, which is what allows await and return here. A document
// already complete answers at once, since its load event will not come again.
constexpr const char* kAwaitLoadEvent =
    "if (document.readyState !== 'complete') {"
    "  await new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));"
    "}"
    "return true;";

// Runs in a world of its own in the top document of the web application's pages only, so the
// page's scripts cannot reach the handlers it forwards to except through it, and nothing else can.
constexpr const char* kOwnPageWorld = "qvtOwnPage";
// The placeholder becomes the array of handler names. Messages from other frames or windows and
// names outside the set are dropped. With a handler named save, a page that posts {handler:
// 'save', body: {id: 3}} to its own window has {id: 3} delivered to that handler.
constexpr const char* kOwnPageForwarder =
    "(() => {"
    "  const names = new Set(%s);"
    "  window.addEventListener('message', (event) => {"
    "    if (event.source !== window || event.origin !== window.location.origin) return;"
    "    const data = event.data;"
    "    if (!data || typeof data !== 'object' || !names.has(data.handler)) return;"
    "    window.webkit.messageHandlers[data.handler].postMessage(data.body);"
    "  });"
    "})();";

// Travels with one pending script check. The weak pointer keeps the check from prolonging the
// view's life, and the generation tells which load it was started for.
struct LoadCheck {
    std::weak_ptr<WebView> view;
    std::uint64_t generation;
};

std::uint64_t nextIdentifier() {
    // Atomic, so views made on different threads still get different numbers; counting starts at
    // 1.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

WebError webError(const GError* error) {
    if (!error) return {"WebKitErrorDomain", 0, "unknown error"};
    return {g_quark_to_string(error->domain), error->code, error->message ? error->message : ""};
}

ScriptMessage messageFrom(JSCValue* value) {
    ScriptMessage message;
    // A string is passed as it is and a plain object as JSON text. Numbers, arrays, functions and
    // other values leave the message as it was constructed.
    if (jsc_value_is_string(value)) {
        message.kind = ScriptMessage::BodyKind::string;
        char* text = jsc_value_to_string(value);
        message.body = std::string(text ? text : "");
        g_free(text);
    } else if (jsc_value_is_object(value) && !jsc_value_is_array(value) && !jsc_value_is_function(value)) {
        message.kind = ScriptMessage::BodyKind::dictionary;
        // An indent of 0 gives compact text such as {"a":1}. The result is null when the object
        // cannot be written as JSON, for instance when it contains itself.
        char* json = jsc_value_to_json(value, 0);
        if (json) message.body = std::string(json);
        g_free(json);
        // A value JSON cannot express leaves an exception behind; it must not leak into later calls.
        jsc_context_clear_exception(jsc_value_get_context(value));
    }
    return message;
}

// WebKit's own policy, as a settings object nobody changed holds it.
WebKitHardwareAccelerationPolicy enginePolicy() {
    // Worked out on the first call and kept, so only one throwaway settings object is made.
    static const WebKitHardwareAccelerationPolicy policy = [] {
        WebKitSettings* settings = webkit_settings_new();
        const auto own = webkit_settings_get_hardware_acceleration_policy(settings);
        g_object_unref(settings);
        return own;
    }();
    return policy;
}

void applyAcceleration(WebKitSettings* settings, HardwareAccelerationPolicy acceleration) {
    switch (acceleration) {
        case HardwareAccelerationPolicy::engineDefault:
            // Settings made afresh hold it already; this restores it on settings given another.
            if (webkit_settings_get_hardware_acceleration_policy(settings) != enginePolicy())
                webkit_settings_set_hardware_acceleration_policy(settings, enginePolicy());
            return;
        case HardwareAccelerationPolicy::never:
            webkit_settings_set_hardware_acceleration_policy(settings,
                                                             WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            return;
        case HardwareAccelerationPolicy::always:
            webkit_settings_set_hardware_acceleration_policy(settings,
                                                             WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
            return;
    }
}

bool isListed(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The handler names as a script array literal; names are identifiers the program chose.
std::string scriptArrayOf(const std::vector<std::string>& names) {
    std::string array = "[";
    for (const auto& name : names) {
        // Longer than the opening bracket means a name is already in, so a comma is due: two names
        // a and b give ['a','b'].
        if (array.size() > 1) array += ",";
        array += "'" + name + "'";
    }
    return array + "]";
}

void addOwnPageForwarder(WebKitUserContentManager* manager, const WebViewConfiguration& configuration) {
    std::vector<std::string> patterns;
    for (const auto& scheme : configuration.navigableSchemes) patterns.push_back(scheme + "://*/*");
    std::vector<const char*> allowList;
    // These pointers refer into patterns. They are taken in a second loop because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    for (const auto& pattern : patterns) allowList.push_back(pattern.c_str());
    // WebKit finds the end of the list by this null.
    allowList.push_back(nullptr);
    const std::string names = scriptArrayOf(configuration.ownPageHandlers);
    std::string source(kOwnPageForwarder);
    // Replaces the two characters of the placeholder, which occurs once in the script.
    source.replace(source.find("%s"), 2, names);
    // Injected at document start, so the listener is in place before the page's own scripts run.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kOwnPageWorld, allowList.data(), nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
}

WebKitSettings* settingsFor(const WebViewConfiguration& configuration,
                            HardwareAccelerationPolicy acceleration) {
    // The caller receives the only reference and has to release it.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, configuration.isJavaScriptEnabled);
    webkit_settings_set_enable_developer_extras(settings, configuration.isInspectable);
    webkit_settings_set_allow_file_access_from_file_urls(settings,
                                                         configuration.allowsFileAccessFromFileURLs);
    webkit_settings_set_allow_universal_access_from_file_urls(
        settings, configuration.allowsUniversalAccessFromFileURLs);
    applyAcceleration(settings, acceleration);
    return settings;
}

bool drawsWithoutCompositingUnder(HardwareAccelerationPolicy acceleration) {
    if (acceleration == HardwareAccelerationPolicy::never) return true;
    // The environment can switch compositing off whatever the policy says. Unset, empty and "0"
    // count as not switched off; a value such as "1" counts as switched off.
    const char* disabled = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    return disabled && *disabled && std::string_view(disabled) != "0";
}

HostWebView::EngineView makeEngineView(WebKitWebContext* context) {
    WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
    // WebKit accepts the context and the content manager only while the view is being constructed,
    // hence the properties here instead of setters afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", contentManager, nullptr));
    // A new widget starts with a floating reference. Sinking it makes the reference ours, so
    // taking the view out of a container does not destroy it.
    g_object_ref_sink(view);
    // Both references go to whoever takes the EngineView; a HostWebView releases them in its
    // destructor.
    return {view, contentManager, false};
}

}  // namespace

HostWebView::EngineView HostWebView::relatedEngineView(const HostWebView& related) {
    WebKitUserContentManager* contentManager = webkit_user_content_manager_new();
    // A related view takes its web context from the other view and can share its content process,
    // so no context is passed.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related.view_,
                                              "user-content-manager", contentManager, nullptr));
    g_object_ref_sink(view);
    return {view, contentManager, false};
}

HostWebView::EngineView HostWebView::startEngineView(WebKitWebContext* context,
                                                     HardwareAccelerationPolicy acceleration) {
    EngineView engine = makeEngineView(context);
    // The page's compositing follows the policy from the start, as the view's own settings will.
    applyAcceleration(webkit_web_view_get_settings(engine.view), acceleration);
    // Loading a page makes WebKit start the content process now, before the first real load needs
    // it.
    webkit_web_view_load_uri(engine.view, "about:blank");
    // The constructor copies this into isWaitingForBlankPage_, which holds back loads until the
    // blank page ends.
    engine.isLoadingBlankPage = true;
    return engine;
}

void HostWebView::setEngineAcceleration(const EngineView& engine, HardwareAccelerationPolicy acceleration) {
    applyAcceleration(webkit_web_view_get_settings(engine.view), acceleration);
}

HostWebView::HostWebView(WebKitWebContext* context, const WebViewConfiguration& configuration,
                         HardwareAccelerationPolicy acceleration, std::optional<EngineView> engine)
    : identifier_(nextIdentifier()),
      configuration_(configuration),
      context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
      cancellable_(g_cancellable_new()),
      drawsWithoutCompositing_(drawsWithoutCompositingUnder(acceleration)) {
    // Without a prepared engine one is made here. Either way this object takes over its two
    // references without adding any.
    const EngineView made = engine ? *engine : makeEngineView(context_);
    view_ = made.view;
    contentManager_ = made.contentManager;
    isWaitingForBlankPage_ = made.isLoadingBlankPage;
    WebKitSettings* settings = settingsFor(configuration, acceleration);
    // Replaces the settings object startEngineView worked on, which is why the acceleration policy
    // is applied to the new one as well.
    webkit_web_view_set_settings(view_, settings);
    g_object_unref(settings);
    g_object_set_data(G_OBJECT(view_), kOwnerKey, this);

    // Each connection is noted with its instance, because the destructor disconnects them from
    // different objects: the view, the content manager and the window.
    signalHandlers_.push_back(
        {view_, g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this)});
    signalHandlers_.push_back(
        {view_, g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this)});
    signalHandlers_.push_back(
        {view_, g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this)});

    // Connected before registering, so no message can arrive unheard.
    for (const auto& [name, handler] : configuration.scriptMessageHandlers) {
        // The route's address is the signal's user data, so it lives on the heap and stays put
        // when messageRoutes_ grows.
        auto route = std::make_unique<MessageRoute>(MessageRoute{this, name, handler});
        // The part after the colons narrows the signal to one handler:
        // "script-message-received::save" hears only save.
        const std::string signal = "script-message-received::" + name;
        signalHandlers_.push_back(
            {contentManager_,
             g_signal_connect(contentManager_, signal.c_str(), G_CALLBACK(onScriptMessage), route.get())});
        // Listed handlers exist only in the separate world, where the page reaches them through
        // the forwarder; the others are registered for the page's scripts directly.
        if (isListed(configuration.ownPageHandlers, name)) {
            webkit_user_content_manager_register_script_message_handler_in_world(contentManager_, name.c_str(),
                                                                                 kOwnPageWorld);
        } else {
            webkit_user_content_manager_register_script_message_handler(contentManager_, name.c_str());
        }
        messageRoutes_.push_back(std::move(route));
    }
    if (!configuration.ownPageHandlers.empty()) addOwnPageForwarder(contentManager_, configuration);
    // A link or file dropped on the view and not taken by the page loads through the same decision,
    // so it is refused too; drags within the page keep working.
    if (!configuration.navigableSchemes.empty()) {
        // With no schemes listed, the signal is left unconnected and WebKit's default policy
        // decides on navigation.
        signalHandlers_.push_back(
            {view_, g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this)});
    }
}

HostWebView::~HostWebView() {
    // A script check still under way now ends with an error. Its callback can run after this
    // object is gone, and it reaches the host only through a weak pointer.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    // Comes before the load is stopped and the widgets are taken apart, since those steps can emit
    // signals that would call into a half-destroyed object.
    for (const auto& [instance, id] : signalHandlers_) g_signal_handler_disconnect(instance, id);
    for (const auto& route : messageRoutes_) {
        // Unregistering has to name the same world as registering did, so the test matches the
        // constructor's.
        if (isListed(configuration_.ownPageHandlers, route->name)) {
            webkit_user_content_manager_unregister_script_message_handler_in_world(
                contentManager_, route->name.c_str(), kOwnPageWorld);
        } else {
            webkit_user_content_manager_unregister_script_message_handler(contentManager_, route->name.c_str());
        }
    }
    if (!configuration_.ownPageHandlers.empty()) webkit_user_content_manager_remove_all_scripts(contentManager_);
    // Someone else may still hold the view, and fromWebKitView must then return null instead of a
    // dangling pointer.
    g_object_set_data(G_OBJECT(view_), kOwnerKey, nullptr);
    webkit_web_view_stop_loading(view_);
    // A view whose owner is gone leaves whatever container showed it, so no orphaned page stays on screen.
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_))) {
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
    }
    // The view has left the window by now, so destroying the window does not destroy the view
    // along with it.
    if (window_) gtk_widget_destroy(window_);
    g_object_unref(view_);
    g_object_unref(contentManager_);
    g_object_unref(context_);
}

HostWebView* HostWebView::fromWebKitView(WebKitWebView* view) {
    // Null for a view that has no host or whose host is gone.
    return static_cast<HostWebView*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
}

void HostWebView::evaluateJavaScript(const std::string& script) {
    // The length is passed, so the script need not end in a null character. No callback is given,
    // so both the result and any script error are dropped.
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void HostWebView::load(const URLRequest& request) {
    if (isWaitingForBlankPage_) {
        // Only the latest request is kept; an earlier waiting one is overwritten and never loaded.
        pendingLoad_ = request;
        return;
    }
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
    webkit_web_view_load_request(view_, uriRequest);
    g_object_unref(uriRequest);
}

std::optional<std::string> HostWebView::url() const {
    // Reports the waiting address, so the preparatory about:blank does not show through to
    // callers.
    if (isWaitingForBlankPage_) return pendingLoad_ ? std::optional(pendingLoad_->url) : std::nullopt;
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri) return std::nullopt;
    return std::string(uri);
}

void HostWebView::setAcceleration(HardwareAccelerationPolicy acceleration) {
    applyAcceleration(webkit_web_view_get_settings(view_), acceleration);
    const bool drewWithoutCompositing = drawsWithoutCompositing_;
    drawsWithoutCompositing_ = drawsWithoutCompositingUnder(acceleration);
    // The colour sent to WebKit depends on whether the page is composited, so it is worked out
    // again when that changes, provided a background was ever set.
    if (drewWithoutCompositing != drawsWithoutCompositing_ && hasBackground_) setBackground(background_);
}

void HostWebView::setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void HostWebView::setBackground(const WebViewBackground& background) {
    background_ = background;
    hasBackground_ = true;
    const Color& c = background.layerColor;
    GdkRGBA rgba{c.red, c.green, c.blue, c.alpha};
    // The first match wins: white when the view draws its own background, then a solid colour,
    // otherwise the layer colour with its alpha. The solid colour is the layer colour over black:
    // red 0.8 at alpha 0.5 becomes 0.4 at alpha 1.
    if (background.drawsBackground) {
        rgba = GdkRGBA{1, 1, 1, 1};
    } else if (background.isOpaque || drawsWithoutCompositing_) {
        rgba = GdkRGBA{c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, 1};
    }
    webkit_web_view_set_background_color(view_, &rgba);
    if (window_) gtk_widget_queue_draw(window_);
}

void HostWebView::setTextChecking(const TextChecking& textChecking) {
    // This is a setting of the context, so it reaches the other views that share it too.
    webkit_web_context_set_spell_checking_enabled(context_, textChecking.continuousSpellChecking);
}

void HostWebView::placeInOwnWindow(int width, int height) {
    // The window is made once; later calls only change its size.
    if (window_) {
        gtk_window_resize(GTK_WINDOW(window_), width, height);
        return;
    }
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Quorvantile");
    gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    // Panels show what lies behind them where the page is transparent, when the screen can.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
        // A visual has to be chosen before the window is realised, so this comes ahead of showing
        // it.
        gtk_widget_set_visual(window_, visual);
    }
    // Keeps GTK from painting the theme's background, which leaves that to onWindowDraw.
    gtk_widget_set_app_paintable(window_, TRUE);
    signalHandlers_.push_back({window_, g_signal_connect(window_, "draw", G_CALLBACK(onWindowDraw), this)});
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
}

gboolean HostWebView::onWindowDraw(GtkWidget*, cairo_t* cairo, gpointer) {
    // SOURCE replaces the pixels. With the default operator, painting a fully transparent colour
    // would change nothing and old content would stay.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0);
    cairo_paint(cairo);
    // FALSE lets GTK carry on and draw the web view on top of the cleared window.
    return FALSE;
}

void HostWebView::startSchemeRequest(WebKitURISchemeRequest* request) {
    // Shared with the handler, which may keep the task and answer later. If the last holder lets
    // go without answering, the task's destructor fails the request.
    auto task = std::make_shared<HostURLSchemeTask>(request);
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    for (const auto& [name, handler] : configuration_.urlSchemeHandlers) {
        if (scheme && name == scheme) {
            handler->startURLSchemeTask(*this, task);
            return;
        }
    }
    task->didFailWithError({std::string(kURLErrorDomain), -1002, "No handler for this URL scheme"});
}

void HostWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* host = static_cast<HostWebView*>(data);
    // These events belong to the preparatory page, so they change neither the generation nor the
    // failure flag, and the delegate is not told.
    if (host->isWaitingForBlankPage_) {
        if (event == WEBKIT_LOAD_FINISHED) host->endBlankPage();
        return;
    }
    if (event == WEBKIT_LOAD_STARTED) {
        // Makes checks from earlier loads outdated: one started for load 4 no longer matches once
        // load 5 has begun.
        ++host->loadGeneration_;
        host->loadFailed_ = false;
    }
    // WebKit also sends FINISHED after a failed load, which onLoadFailed has already reported.
    if (event != WEBKIT_LOAD_FINISHED || host->loadFailed_) return;
    // The check is itself a script, so with scripts turned off the finish is reported straight
    // away.
    if (host->configuration_.isJavaScriptEnabled) {
        host->confirmLoadComplete();
    } else {
        host->reportFinished();
    }
}

void HostWebView::endBlankPage() {
    // Cleared before the call to load, which would otherwise put the request back into
    // pendingLoad_.
    isWaitingForBlankPage_ = false;
    if (auto request = std::exchange(pendingLoad_, std::nullopt)) load(*request);
}

void HostWebView::confirmLoadComplete() {
    // Handed to WebKit as a raw pointer; onLoadCheck takes ownership and frees it.
    auto* check = new LoadCheck{weak_from_this(), loadGeneration_};
    webkit_web_view_call_async_javascript_function(view_, kAwaitLoadEvent, -1, nullptr, kLoadCheckWorld,
                                                   nullptr, cancellable_, onLoadCheck, check);
}

void HostWebView::onLoadCheck(GObject* source, GAsyncResult* result, gpointer data) {
    // Owned from the first line, so each return below frees it.
    std::unique_ptr<LoadCheck> check(static_cast<LoadCheck*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // The script's value carries no information beyond having arrived, so it is only released.
    if (value) g_object_unref(value);
    // An error means the page went away first: a new load, a dead content process or a dropped view.
    if (error) {
        g_error_free(error);
        return;
    }
    // Holds the view for the rest of the function, so a delegate that drops it cannot destroy it
    // in the middle of the call.
    auto view = check->view.lock();
    if (!view) return;
    auto* host = static_cast<HostWebView*>(view.get());
    // Another load may have started, or this one failed, while the script was waiting; either
    // makes the answer outdated.
    if (host->loadGeneration_ == check->generation && !host->loadFailed_) host->reportFinished();
}

void HostWebView::reportFinished() {
    if (auto delegate = this->delegate()) delegate->didFinishNavigation(self());
}

gboolean HostWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error,
                                   gpointer data) {
    auto* host = static_cast<HostWebView*>(data);
    // The blank page's own failure is followed by its FINISHED, which ends the wait.
    if (host->isWaitingForBlankPage_) return TRUE;
    // Set before the delegate is called and read by onLoadChanged, which then ignores the FINISHED
    // that follows.
    host->loadFailed_ = true;
    if (auto delegate = host->delegate()) {
        // Before the load is committed the old page is still in place, and the delegate has a
        // separate method for that stage.
        const bool isProvisional = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
        if (isProvisional) {
            delegate->didFailProvisionalNavigation(host->self(), webError(error));
        } else {
            delegate->didFailNavigation(host->self(), webError(error));
        }
    }
    return TRUE;  // no error page
}

void HostWebView::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* host = static_cast<HostWebView*>(data);
    // The blank page will not finish now; the waiting load starts a new content process.
    if (host->isWaitingForBlankPage_) host->endBlankPage();
    // The delegate is told in either case, even when the process died on the blank page.
    if (auto delegate = host->delegate()) delegate->webContentProcessDidTerminate(host->self());
}

bool HostWebView::isNavigable(const char* uri) const {
    if (!uri) return false;
    // A blank or inline frame the page makes itself shares the page's origin.
    if (std::string_view(uri) == "about:blank" || std::string_view(uri) == "about:srcdoc") return true;
    char* scheme = g_uri_parse_scheme(uri);
    const bool isAllowed = scheme && isListed(configuration_.navigableSchemes, scheme);
    g_free(scheme);
    return isAllowed;
}

gboolean HostWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
    auto* host = static_cast<HostWebView*>(data);
    // FALSE leaves the decision to WebKit; only navigations and new windows are decided here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Requests for a new window are refused whatever their address, and TRUE tells WebKit that
        // the decision has been made.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    // A missing action or request ends up as a null address, which isNavigable refuses.
    if (host->isNavigable(request ? webkit_uri_request_get_uri(request) : nullptr)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

void HostWebView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* route = static_cast<MessageRoute*>(data);
    ScriptMessage message = messageFrom(webkit_javascript_result_get_js_value(result));
    // The name comes from the route set up at registration, not from anything the page sent.
    message.handlerName = route->name;
    message.webView = route->owner->weak_from_this();
    // The handler may drop the view; keep it until the call returns.
    auto keepAlive = message.webView.lock();
    auto handler = route->handler;
    handler->didReceiveScriptMessage(message);
}

}  // namespace qvt::host
