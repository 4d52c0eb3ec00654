// ThumbnailRequestHandlers: the live window pictures of the window-list popups: "window.thumbnails.start"
// asks for the pictures of a set of windows, "window.thumbnails.cancel" ends that session, and
// every finished picture reaches the page that started the session as "window.thumbnailUpdated".
//
//   ThumbnailRequestHandlers thumbnails({.service = service, .screens = platform.screens,
//                                        .bridge = [this] { return bridge_; }});
//   thumbnails.registerRows(table);
//   service->setOnThumbnailUpdated(... thumbnails.sendThumbnailUpdated(session, windowId, url) ...);
//
// One session is live at a time; a new start ends the one before, even when it asks for nothing.
// Sizes are in points, clamped to 80...720 x 60...540 and scaled by the backing scale of the screen
// that shows the asking page (else the main screen's, else 2). Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/CoordinatorAccess.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/bridge/WebUIBridge.h"
#include "platform/Screens.h"
#include "platform/WebView.h"
#include "taskbar/thumbnails/WindowThumbnailService.h"

namespace qvt {

class ThumbnailRequestHandlers {
public:
    struct Dependencies {
        std::shared_ptr<WindowThumbnailService> service;
        Screens& screens;
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
        // The window coordinator, for the requests that use panels.
        CoordinatorAccess coordinator;
    };

    static constexpr std::size_t kMaxWindows = 24;

    explicit ThumbnailRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    // "window.thumbnails.start" {"windowIds", "maxWidth"?, "maxHeight"?}:
    // {"sessionId" or null, "items": [{"windowId", "url", "ready"}]}.
    BridgeResponse handleWindowThumbnailsStart(const BridgeCall& call);
    // "window.thumbnails.cancel" {"sessionId"}: {"sessionId", "state": "canceled"}.
    BridgeResponse handleWindowThumbnailsCancel(const BridgeCall& call);

    // The service's update callback: "window.thumbnailUpdated" {"sessionId", "windowId", "url"} to
    // the page of the live session, when the update belongs to it; when that page is gone, the
    // session ends.
    void sendThumbnailUpdated(const std::string& sessionId, std::int64_t windowId, const std::string& url);

    const std::optional<std::string>& windowThumbnailSessionId() const { return windowThumbnailSessionId_; }

private:
    double scaleFor(const BridgeCall& call) const;
    void endLiveSession();

    std::shared_ptr<WindowThumbnailService> service_;
    Screens& screens_;
    std::function<std::shared_ptr<WebUIBridge>()> bridge_;
    CoordinatorAccess coordinator_;
    std::optional<std::string> windowThumbnailSessionId_;
    std::weak_ptr<WebView> windowThumbnailSessionWebView_;
};

}  // namespace qvt
