#include "app/BridgeDispatcher.h"

#include <string>
#include <utility>

#include "platform/Check.h"

namespace qvt {

WebUIBridge::Handler BridgeDispatcher::receiveBridgeRequest(std::weak_ptr<BridgeDispatcher> dispatcher) {
    return [dispatcher = std::move(dispatcher)](const BridgeRequest& request,
                                                const std::shared_ptr<WebView>& webView, BridgeReply reply) {
        if (auto held = dispatcher.lock()) return held->handleBridgeRequest(request, webView, std::move(reply));
        std::move(reply).fail("bridge_unavailable", "Bridge not ready");
    };
}

void BridgeDispatcher::handleBridgeRequest(const BridgeRequest& request, const std::shared_ptr<WebView>& webView,
                                           BridgeReply reply) {
#ifndef NDEBUG
    // Handlers touch panels, web views and the bridge, which live on the main queue only.
    QVT_CHECK(runtime_.mainQueue().isCurrent());
#endif
    if (!coordinator_) {
        return std::move(reply).fail("coordinator_unavailable", "Window coordinator not ready");
    }
    const BridgeMethodTable::Row* row = table_.find(request.type);
    if (!row) return std::move(reply).fail("unsupported", "Unsupported bridge message");
    // The coordinator is held for the call, so a handler that closes the last panel cannot pull it away.
    std::shared_ptr<WindowCoordinator> held = coordinator_;
    BridgeCall call{request.id, row->name, request.payload, webView};
    if (!row->handler) return std::move(reply).send(BridgeMethodTable::notAvailable(call));
    row->handler(call, std::move(reply));
}

}  // namespace qvt
