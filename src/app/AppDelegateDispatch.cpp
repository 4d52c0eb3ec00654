// The bridge request dispatcher of AppDelegate.
#include "app/AppDelegate.h"
#include "app/BridgeMethodTable.h"
#include "platform/Check.h"

namespace qvt {

WebUIBridge::Handler AppDelegate::receiveBridgeRequest(std::weak_ptr<AppDelegate> weakApp) {
    return [weakApp = std::move(weakApp)](const BridgeRequest& request,
                                          const std::shared_ptr<WebView>& webView) {
        if (auto app = weakApp.lock()) return app->handleBridgeRequest(request, webView);
        return BridgeResponse::failure(request.id, BridgeError{"bridge_unavailable", "Bridge not ready"});
    };
}

BridgeResponse AppDelegate::handleBridgeRequest(const BridgeRequest& request,
                                                const std::shared_ptr<WebView>& webView) {
#ifndef NDEBUG
    // Handlers touch panels, web views and the bridge, which live on the main queue only.
    QVT_CHECK(platform_.runtime.mainQueue().isCurrent());
#endif
    if (!windowCoordinator_) {
        return BridgeResponse::failure(
            request.id, BridgeError{"coordinator_unavailable", "Window coordinator not ready"});
    }
    const BridgeMethodTable::Row* row = BridgeMethodTable::standard().find(request.type);
    if (!row)
        return BridgeResponse::failure(request.id, BridgeError{"unsupported", "Unsupported bridge message"});
    // The coordinator is held for the call, so a handler that closes the last panel cannot pull it away.
    std::shared_ptr<AppWindowCoordinator> coordinator = windowCoordinator_;
    BridgeCall call{request.id, row->name, request.payload, *coordinator, webView};
    return row->handler(*this, call);
}

}  // namespace qvt
