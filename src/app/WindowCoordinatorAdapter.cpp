/*
 * Acts on panels for the controller where handing one call on is not enough. A panel is looked up
 * by kind and, where a page asked, by that page's web view; when the lookup finds nothing, the
 * methods change nothing and return false or an empty status. The display lookup goes the other
 * way, from a web view back to the panel that holds it.
 */
#include "app/WindowCoordinatorAdapter.h"

namespace qvt {

void WindowCoordinatorAdapter::open(WindowCase kind, const std::shared_ptr<WebView>& requester) {
    // Failure ends here in the log: the method returns nothing, so a caller cannot tell that no
    // window came up.
    if (auto opened = coordinator_->open(kind, requester); !opened) {
        logger_.error("window not opened kind=" + std::string(rawValue(kind)) +
                      " error=" + opened.error().message);
    }
}

bool WindowCoordinatorAdapter::bringToFront(WindowCase kind) {
    return focus(kind, nullptr);
}

bool WindowCoordinatorAdapter::focus(WindowCase kind, const std::shared_ptr<WebView>& requester) {
    auto forwarding = coordinator_->window(kind, requester);
    if (!forwarding) return false;
    Panel& panel = forwarding->panel();
    // A panel that cannot become key is still raised, but takes no keyboard focus.
    panels_.activateIgnoringOtherApps(true);
    if (panel.canBecomeKeyWindow())
        panel.makeKeyAndOrderFront();
    else
        panel.orderFrontRegardless();
    return true;
}

AppWindowCoordinator::AppWindowsTarget WindowCoordinatorAdapter::appWindowsTarget() const {
    return {coordinator_->flyouts().taskbarAppWindowsTargetBundleId(),
            coordinator_->flyouts().taskbarAppWindowsTargetWindowIds()};
}

AppWindowCoordinator::PanelStatus WindowCoordinatorAdapter::status(WindowCase kind) const {
    auto forwarding = coordinator_->window(kind);
    if (!forwarding) return {};
    return {true, forwarding->panel().isVisible(), forwarding->panel().isKeyWindow()};
}

bool WindowCoordinatorAdapter::setFrame(WindowCase kind, const Rect& frame,
                                        const std::shared_ptr<WebView>& requester) {
    auto forwarding = coordinator_->window(kind, requester);
    if (!forwarding) return false;
    forwarding->panel().setFrame(frame, true);
    return true;
}

bool WindowCoordinatorAdapter::toggleMaximize(WindowCase kind, const std::shared_ptr<WebView>& requester) {
    auto forwarding = coordinator_->window(kind, requester);
    if (!forwarding) return false;
    forwarding->panel().zoom();
    return true;
}

std::optional<std::uint32_t> WindowCoordinatorAdapter::displayIdOfWebView(const WebView& webView) const {
    // Taskbars come first because their map is keyed by display, so a match gives the id without
    // asking for a screen.
    for (const auto& [display, panel] : coordinator_->taskbarWindows()) {
        if (WindowCoordinator::firstWebView(panel->panel()).get() == &webView) return display;
    }
    for (auto kind : kAllWindowCases) {
        if (kind == WindowCase::taskbar) continue;
        auto panel = coordinator_->window(kind);
        if (!panel || WindowCoordinator::firstWebView(panel->panel()).get() != &webView) continue;
        auto screen = panel->panel().screen();
        // A panel that is on no screen gives no id.
        return screen ? screen->displayNumber() : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qvt
