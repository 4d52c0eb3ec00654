// HostWebViewFactory: makes HostWebViews on WebKitGTK 4.1.
//
//   auto factory = host::HostWebViewFactory::create();   // fails without a display
//   auto view = factory->makeWebView(configuration);
//
// Views whose configuration asks for a non-persistent data store share one ephemeral web context
// (nothing reaches the disk); the others share the default context. Each custom scheme is
// registered once per context and answered by the handler of the view that asked. Until panels
// host them, every view is shown in a window of its own at the default size.
//
// Thread affinity: the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/Result.h"
#include "platform/WebView.h"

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

private:
    explicit HostWebViewFactory(Options options) : options_(options) {}
    WebKitWebContext* context(bool isEphemeral);
    void registerScheme(WebKitWebContext* context, const std::string& scheme);
    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer unused);

    Options options_;
    WebKitWebContext* ephemeralContext_ = nullptr;
    WebKitWebContext* persistentContext_ = nullptr;
    std::set<std::pair<WebKitWebContext*, std::string>> registeredSchemes_;
};

}  // namespace qvt::host
