// BridgeDispatcher: every bridge request of the web application goes through here to the one
// handler its method names in the table.
//
//   auto dispatcher = std::make_shared<BridgeDispatcher>(runtime);
//   settingsRequests.registerRows(dispatcher->table());            // each area binds its rows
//   auto bridge = std::make_shared<WebUIBridge>(BridgeDispatcher::receiveBridgeRequest(dispatcher), log);
//   dispatcher->setCoordinator(coordinator);                      // at launch
//
// Without a coordinator every request is answered "coordinator_unavailable", whatever its method;
// an unknown method is answered "unsupported", a method whose area is not built "not_available",
// and everything else by its handler, at once or later, through the request's reply.
//
// Ownership: the application controller owns the dispatcher through a shared_ptr; the bridge's
// handler holds it weakly and answers "bridge_unavailable" once it is gone.
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/BridgeRequest.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/json/JSONValue.h"
#include "panels/WindowCoordinator.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"

namespace qvt {

class BridgeDispatcher {
public:
    explicit BridgeDispatcher(Runtime& runtime) : runtime_(runtime) {}
    BridgeDispatcher(const BridgeDispatcher&) = delete;
    BridgeDispatcher& operator=(const BridgeDispatcher&) = delete;

    BridgeMethodTable& table() { return table_; }
    const BridgeMethodTable& table() const { return table_; }

    void setCoordinator(std::shared_ptr<WindowCoordinator> coordinator) {
        coordinator_ = std::move(coordinator);
    }
    const std::shared_ptr<WindowCoordinator>& coordinator() const { return coordinator_; }

    // Every bridge request, with the web view that sent it (may be empty). Answers through the
    // reply, with the request's id.
    void handleBridgeRequest(const BridgeRequest& request, const std::shared_ptr<WebView>& webView,
                             BridgeReply reply);

    // The bridge's handler: answers through the dispatcher while it exists, and
    // "bridge_unavailable" once it is gone.
    static WebUIBridge::Handler receiveBridgeRequest(std::weak_ptr<BridgeDispatcher> dispatcher);

private:
    Runtime& runtime_;
    BridgeMethodTable table_;
    std::shared_ptr<WindowCoordinator> coordinator_;
};

}  // namespace qvt
