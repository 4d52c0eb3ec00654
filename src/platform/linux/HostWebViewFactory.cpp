/*
 * Makes web views on two lazily created web contexts and gives each view a related engine, the
 * prepared engine or none. One slot holds an engine started ahead of time; it is emptied by a view
 * made on the same context or by the destructor, and both paths first disconnect the load handler
 * that carries the factory pointer. Scheme requests enter through a static callback that finds its
 * target from the requesting WebKit view. Views are remembered weakly, so a policy change reaches
 * living ones without prolonging their lives.
 */
#include "platform/linux/HostWebViewFactory.h"

#include <gtk/gtk.h>

#include "platform/linux/HostWebView.h"

namespace qvt::host {

Result<std::unique_ptr<HostWebViewFactory>> HostWebViewFactory::create(Options options) {
    // Unlike gtk_init, this check returns FALSE instead of ending the process, so the caller gets
    // an error it can handle.
    if (!gtk_init_check(nullptr, nullptr)) return makeError("no_display", "GTK could not open a display");
    return std::unique_ptr<HostWebViewFactory>(new HostWebViewFactory(options));
}

HostWebViewFactory::~HostWebViewFactory() {
    dropPreparedView();
    if (ephemeralContext_) g_object_unref(ephemeralContext_);
    if (persistentContext_) g_object_unref(persistentContext_);
}

WebKitWebContext* HostWebViewFactory::context(bool isEphemeral) {
    // A reference to the member pointer, so the assignment below fills the member itself.
    WebKitWebContext*& context = isEphemeral ? ephemeralContext_ : persistentContext_;
    if (!context) {
        // The ephemeral context arrives as an owned reference, the default one as a borrowed one.
        // The extra ref evens this out, so the destructor can unref both alike.
        context = isEphemeral ? webkit_web_context_new_ephemeral()
                              : WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
    }
    return context;
}

void HostWebViewFactory::registerScheme(WebKitWebContext* context, const std::string& scheme) {
    // The key is the pair: a second view with the same scheme on one context stops here, while the
    // same scheme on the other context still registers.
    if (!registeredSchemes_.insert({context, scheme}).second) return;
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), onSchemeRequest, nullptr, nullptr);
    // The web application's files load one another as modules, which needs the scheme's own origin
    // to count as one with CORS and as a secure context.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::shared_ptr<WebView> HostWebViewFactory::makeWebView(const WebViewConfiguration& configuration) {
    WebKitWebContext* webContext = context(configuration.usesNonPersistentDataStore);
    for (const auto& entry : configuration.urlSchemeHandlers) registerScheme(webContext, entry.first);
    std::optional<HostWebView::EngineView> engine;
    auto related = std::dynamic_pointer_cast<HostWebView>(configuration.sharesContentProcessWith.lock());
    // A related view lives in its relative's context, so sharing is honoured only when both
    // contexts match. An expired relative also falls through to the prepared engine.
    if (related && related->webContext() == webContext)
        engine = HostWebView::relatedEngineView(*related);
    else
        engine = takePreparedView(webContext);
    auto view = std::make_shared<HostWebView>(webContext, configuration, acceleration_, engine);
    // Drops entries of destroyed views, so the list does not grow with every view ever made.
    std::erase_if(madeViews_, [](const auto& made) { return made.expired(); });
    madeViews_.push_back(view);
    if (options_.placesViewsInOwnWindows) view->placeInOwnWindow(options_.windowWidth, options_.windowHeight);
    return view;
}

void HostWebViewFactory::setAcceleration(HardwareAccelerationPolicy acceleration) {
    acceleration_ = acceleration;
    if (prepared_) HostWebView::setEngineAcceleration(prepared_->engine, acceleration);
    for (const auto& made : madeViews_) {
        if (auto view = made.lock()) view->setAcceleration(acceleration);
    }
}

void HostWebViewFactory::prepareView(DataStore dataStore) {
    if (prepared_) return;
    WebKitWebContext* webContext = context(dataStore == DataStore::nonPersistent);
    auto engine = HostWebView::startEngineView(webContext, acceleration_);
    gulong handler = g_signal_connect(engine.view, "load-changed", G_CALLBACK(onPreparedLoadChanged), this);
    prepared_ = PreparedView{webContext, engine, handler};
}

void HostWebViewFactory::onPreparedLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto& prepared = static_cast<HostWebViewFactory*>(self)->prepared_;
    // The adopting view reads this flag to decide whether its first load must wait.
    if (event == WEBKIT_LOAD_FINISHED && prepared) prepared->engine.isLoadingBlankPage = false;
}

std::optional<HostWebView::EngineView> HostWebViewFactory::takePreparedView(WebKitWebContext* context) {
    // A view on the other context leaves the prepared engine waiting for a later match.
    if (!prepared_ || prepared_->context != context) return std::nullopt;
    g_signal_handler_disconnect(prepared_->engine.view, prepared_->loadHandler);
    auto engine = prepared_->engine;
    // Resetting releases no GObject reference, so both pass to the caller with the copied struct.
    prepared_.reset();
    return engine;
}

void HostWebViewFactory::dropPreparedView() {
    if (!prepared_) return;
    g_signal_handler_disconnect(prepared_->engine.view, prepared_->loadHandler);
    g_object_unref(prepared_->engine.view);
    g_object_unref(prepared_->engine.contentManager);
    prepared_.reset();
}

void HostWebViewFactory::onSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
    WebKitWebView* webKitView = webkit_uri_scheme_request_get_web_view(request);
    HostWebView* view = webKitView ? HostWebView::fromWebKitView(webKitView) : nullptr;
    if (!view) {
        // The requesting view is being torn down; nobody is left to answer.
        GError* error = g_error_new_literal(g_quark_from_static_string("NSURLErrorDomain"),
                                            static_cast<gint>(kURLErrorCancelled), "The web view is gone");
        webkit_uri_scheme_request_finish_error(request, error);
        // WebKit does not take ownership of the error, so it is freed here.
        g_error_free(error);
        return;
    }
    view->startSchemeRequest(request);
}

}  // namespace qvt::host
