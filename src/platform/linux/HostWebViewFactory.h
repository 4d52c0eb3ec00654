// HostWebViewFactory: makes HostWebViews on WebKitGTK 4.1.
//
//   auto factory = host::HostWebViewFactory::create();   // fails without a display
//   auto view = factory->makeWebView(configuration);
//
// Views whose configuration asks for a non-persistent data store share one ephemeral web context
// (nothing reaches the disk); the others share the default context. Views get the factory's
// hardware-acceleration policy (the engine's default until one is set, as deciding it needs the
// display that `create` opens); a policy set later reaches the views made before it too, so a
// caller may make them before the display has answered. `prepareView` makes the engine view of the
// next view of a data store ahead of time and loads a blank page in it, so its content process
// starts while the caller builds whatever comes before that view; the view takes it over when it is
// made. Each custom scheme is registered once per context and answered by the handler of the view
// that asked. Until panels host them, every view is shown in a window of its own at the default
// size.
//
// Thread affinity: the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Result.h"
#include "platform/WebView.h"
#include "platform/linux/HardwareAcceleration.h"
#include "platform/linux/HostWebView.h"

namespace qvt::host {

class HostWebViewFactory final : public WebViewFactory {
public:
    struct Options {
        bool placesViewsInOwnWindows = true;
        int windowWidth = 800;
        int windowHeight = 600;
    };

    // Initialises GTK when needed. Error "no_display" when no display can be opened.
    static Result<std::unique_ptr<HostWebViewFactory>> create(Options options);
    static Result<std::unique_ptr<HostWebViewFactory>> create() { return create(Options{}); }
    ~HostWebViewFactory() override;
    HostWebViewFactory(const HostWebViewFactory&) = delete;
    HostWebViewFactory& operator=(const HostWebViewFactory&) = delete;

    std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) override;
    // The policy of the views made from now on, of the prepared one and of those still alive.
    void setAcceleration(HardwareAccelerationPolicy acceleration);
    enum class DataStore { persistent, nonPersistent };
    // Starts the engine view of the next view of that data store, unless one is already waiting.
    void prepareView(DataStore dataStore);

private:
    explicit HostWebViewFactory(Options options) : options_(options) {}
    WebKitWebContext* context(bool isEphemeral);
    void registerScheme(WebKitWebContext* context, const std::string& scheme);
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer unused);
    static void onPreparedLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    std::optional<HostWebView::EngineView> takePreparedView(WebKitWebContext* context);
    void dropPreparedView();

    Options options_;
    HardwareAccelerationPolicy acceleration_ = HardwareAccelerationPolicy::engineDefault;
    WebKitWebContext* ephemeralContext_ = nullptr;
    WebKitWebContext* persistentContext_ = nullptr;
    std::set<std::pair<WebKitWebContext*, std::string>> registeredSchemes_;
    struct PreparedView {
        WebKitWebContext* context;
        HostWebView::EngineView engine;
        gulong loadHandler;
    };
    std::optional<PreparedView> prepared_;
    std::vector<std::weak_ptr<HostWebView>> madeViews_;
};

}  // namespace qvt::host
