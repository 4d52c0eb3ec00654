#include "app/WindowCoordinatorAdapter.h"

namespace qvt {

void WindowCoordinatorAdapter::open(WindowCase kind, const std::shared_ptr<WebView>& requester) {
    if (auto opened = coordinator_->open(kind, requester); !opened) {
        logger_.error("window not opened kind=" + std::string(rawValue(kind)) +
                      " error=" + opened.error().message);
    }
}

bool WindowCoordinatorAdapter::bringToFront(WindowCase kind) {
    auto forwarding = coordinator_->window(kind);
    if (!forwarding) return false;
    Panel& panel = forwarding->panel();
    panels_.activateIgnoringOtherApps(true);
    if (panel.canBecomeKeyWindow())
        panel.makeKeyAndOrderFront();
    else
        panel.orderFrontRegardless();
    return true;
}

AppWindowCoordinator::AppWindowsTarget WindowCoordinatorAdapter::appWindowsTarget() const {
    // The coordinator does not choose an application for the app-windows popup yet.
    return {};
}

std::optional<std::uint32_t> WindowCoordinatorAdapter::displayIdOfWebView(const WebView& webView) const {
    for (const auto& [display, panel] : coordinator_->taskbarWindows()) {
        if (WindowCoordinator::firstWebView(panel->panel()).get() == &webView) return display;
    }
    for (auto kind : kAllWindowCases) {
        if (kind == WindowCase::taskbar) continue;
        auto panel = coordinator_->window(kind);
        if (!panel || WindowCoordinator::firstWebView(panel->panel()).get() != &webView) continue;
        auto screen = panel->panel().screen();
        return screen ? screen->displayNumber() : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qvt
