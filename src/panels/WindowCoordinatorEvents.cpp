// The coordinator's own events into the web application.
#include <fmt/format.h>

#include <limits>

#include "foundation/bridge/BridgeEvent.h"
#include "panels/ViewGeometry.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

namespace {

// At 1/30 s, moves arriving 10 ms apart go out at 0, 40 and 80 ms; the ones between are dropped,
// not queued.
constexpr double kPointerMoveInterval = 1.0 / 30.0;

}  // namespace

// Events sent this way take the bridge's own delivery script, so the page cannot tell them apart.
void WindowCoordinator::sendOwnEvent(WebView& webView, std::string type, JSONValue::Object payload) {
    auto script = WebUIBridge::eventScript(BridgeEvent{std::move(type), std::move(payload)});
    if (!script) {
        logger_.error(fmt::format("event not encoded: {}", script.error().message));
        return;
    }
    webView.evaluateJavaScript(*script);
}

// Every taskbar page gets the event, since each one may be showing the closed window as open.
void WindowCoordinator::notifyWindowClosed(WindowCase windowCase) {
    for (const auto& webView : taskbar_->taskbarWebViews()) {
        sendOwnEvent(*webView, "window.close", {{"window", rawValue(windowCase)}});
    }
}

void WindowCoordinator::pushPermissionStatuses(WebView& webView) {
    // The status source is optional; without one the page is sent nothing, and otherwise it gets
    // one event per permission.
    if (!permissionStatuses_) return;
    for (const auto& [permission, status] : permissionStatuses_()) {
        sendOwnEvent(webView, "permission.changed", {{"permission", permission}, {"status", status}});
    }
}

// Pointer events are forwarded only while the taskbar is set to be non-activating, and only to the
// first web view of the panel.
void WindowCoordinator::sendTaskbarPointerEvent(const Event& event, const PanelRef& panel) {
    if (!taskbarSettings().nonActivating || !panel || !bridge_) return;
    auto webView = firstWebView(panel->panel());
    if (!webView) return;
    std::string phase;
    switch (event.type) {
        case EventType::mouseExited:
            // An exit carries no position and skips the throttle, so the page hears that the
            // pointer left even right after a move.
            bridge_->sendEvent("taskbar.pointer", JSONValue::Object{{"phase", "exit"}}, *webView);
            return;
        case EventType::mouseEntered: phase = "enter"; break;
        case EventType::mouseMoved: {
            double now = runtime_.monotonicNow();
            // The time stamp belongs to the coordinator, not to a panel, so moves over several
            // taskbars share one limit. Enter events neither check nor set it.
            if (now - taskbarNativePointerLastSentAt_ < kPointerMoveInterval) return;
            taskbarNativePointerLastSentAt_ = now;
            phase = "move";
            break;
        }
        default: return;
    }
    // The page measures from its top left; the window from its bottom left.
    Point location = event.locationInWindow;
    if (auto view = panels_.viewForWebView(webView)) location = windowPointToWebView(location, **view);
    bridge_->sendEvent("taskbar.pointer",
                       JSONValue::Object{{"phase", phase}, {"x", location.x}, {"y", location.y}}, *webView);
}

}  // namespace qvt
