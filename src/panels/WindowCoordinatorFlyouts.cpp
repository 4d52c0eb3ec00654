// Showing and placing the flyout panels, and re-placing everything after a settings or screen change.
#include "panels/FlyoutGeometry.h"
#include "panels/ScreenLookup.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

void WindowCoordinator::relayoutWindows() {
    if (isTaskbarOpen_) syncTaskbarWindows();
    for (const auto& [kind, slot] : flyouts_) {
        if (slot.panel) placeFlyout(kind, slot, nullptr, Placing::onRelayout);
    }
    if (isTaskbarOpen_) taskbarAutoHide_->reveal();
}

Result<void> WindowCoordinator::showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    if (screens_.screens().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the panel on");
    }
    FlyoutSlot& slot = *flyouts_.find(windowCase);
    // Opening again interrupts a close that is still playing out.
    if (windowCase == WindowCase::notifications) slot.pendingClose.cancel();
    if (!slot.panel) {
        auto made = makeWindow(windowCase, true);
        if (!made) return made.error();
        slot.panel = *made;
    }
    PanelRef panel = slot.panel;
    placeFlyout(windowCase, slot, requester, Placing::onShow);
    bringForward(windowCase, panel);
    return Result<void>::success();
}

void WindowCoordinator::bringForward(WindowCase windowCase, const PanelRef& panel) {
    if (windowCase != WindowCase::taskbarAppWindows && windowCase != WindowCase::notifications) {
        panels_.activateIgnoringOtherApps(true);
    }
    if (panel->panel().canBecomeKeyWindow()) {
        panel->panel().makeKeyAndOrderFront();
    } else {
        panel->panel().orderFrontRegardless();
    }
}

void WindowCoordinator::placeFlyout(WindowCase windowCase, const FlyoutSlot& slot,
                                    const std::shared_ptr<WebView>& requester, Placing placing) {
    const PanelRef& panel = slot.panel;
    const Size size = specSize(windowCase);
    switch (windowCase) {
        case WindowCase::taskbar: return;
        case WindowCase::taskbarAppWindows: placeTaskbarAppWindows(slot); return;
        case WindowCase::taskbarOverflow:
            placeTaskbarOverflow(slot);
            if (placing == Placing::onShow) applyTaskbarOverflowHeight(panel);
            return;
        case WindowCase::start: placeOnScreen(panel, startScreen(), startFlyoutFrame, size); return;
        case WindowCase::search: placeOnScreen(panel, flyoutScreen(panel), searchFlyoutFrame, size); return;
        case WindowCase::calendar:
        case WindowCase::quickSettings:
            placeOnScreen(panel, flyoutScreen(panel), cornerFlyoutFrame, size);
            return;
        case WindowCase::notifications:
            placeOnScreen(panel, flyoutScreen(panel), notificationsFlyoutFrame, size);
            return;
        case WindowCase::language:
        case WindowCase::tray: placeAnchoredPopup(slot, windowCase); return;
        case WindowCase::securityDialog: placeSecurityDialog(panel); return;
        case WindowCase::settings:
            if (placing == Placing::onRelayout)
                keepSettingsOnScreen(panel);
            else
                placeSettingsNear(panel, requester);
            return;
    }
}

// Without a screen the panel keeps its frame.
void WindowCoordinator::placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                                      Rect (*frameFor)(const Rect& screen, double reserved, Size size),
                                      Size size) {
    if (!screen) return;
    panel->panel().setFrame(frameFor(screen->frame, taskbarReservedHeight(*screen), size), true);
}

void WindowCoordinator::placeTaskbarAppWindows(const FlyoutSlot& slot) {
    auto screen = appWindowsScreen();
    if (!screen) return;
    slot.panel->panel().setFrame(taskbarPopupFrame(screen->frame, taskbarReservedHeight(*screen),
                                                   specSize(WindowCase::taskbarAppWindows), slot.anchorFrame,
                                                   panels_.mouseLocation().x),
                                 true);
}

void WindowCoordinator::placeTaskbarOverflow(const FlyoutSlot& slot) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    double reserved = taskbarReservedHeight(*screen);
    Rect frame = taskbarPopupFrame(screen->frame, reserved, specSize(WindowCase::taskbarOverflow),
                                   slot.anchorFrame, panels_.mouseLocation().x);
    if (auto height = taskbarOverflowHeightOn(*screen)) {
        frame.origin.y = screen->frame.minY() + reserved;
        frame.size.height = *height;
    }
    slot.panel->panel().setFrame(frame, true);
}

// The overflow popup stays invisible until its page has reported the height it needs.
void WindowCoordinator::applyTaskbarOverflowHeight(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = flyoutScreen(panel);
    auto height = screen ? taskbarOverflowHeightOn(*screen) : std::nullopt;
    if (!height) {
        p.setAlphaValue(0);
        return;
    }
    Rect current = p.frame();
    double x = clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
    p.setFrame({{x, screen->frame.minY() + taskbarReservedHeight(*screen)}, {current.width(), *height}},
               true);
    p.setAlphaValue(1);
}

std::optional<double> WindowCoordinator::taskbarOverflowHeightOn(const Screen& screen) const {
    auto display = displayId(screen);
    if (!display) return std::nullopt;
    auto stored = taskbarOverflowHeights_.find(*display);
    if (stored == taskbarOverflowHeights_.end() || !(stored->second > 0)) return std::nullopt;
    return stored->second;
}

void WindowCoordinator::placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    slot.panel->panel().setFrame(anchoredPopupFrame(screen->frame, taskbarReservedHeight(*screen),
                                                    specSize(windowCase), slot.anchorFrame),
                                 true);
}

void WindowCoordinator::placeSecurityDialog(const PanelRef& panel) {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(centeredFlyoutFrame(screen->frame, specSize(WindowCase::securityDialog)), true);
}

void WindowCoordinator::placeSettings(const PanelRef& panel, const std::optional<Screen>& preferred) {
    auto screen = preferred ? preferred : flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(centeredFlyoutFrame(screen->frame, specSize(WindowCase::settings)), true);
}

// The settings window opens on the screen of the page that asked for it, when that page is in a window.
void WindowCoordinator::placeSettingsNear(const PanelRef& panel, const std::shared_ptr<WebView>& requester) {
    std::optional<Screen> screen;
    if (requester) {
        if (auto view = panels_.viewForWebView(requester)) {
            if (auto window = (*view)->window()) screen = window->screen();
        }
    }
    placeSettings(panel, screen);
}

// The settings window is an ordinary, resizable window the user may have moved and sized; a change
// of settings or screens leaves it where it is, unless its screen went away (it is centred again)
// or it no longer fits on the screen it is on (it is moved back onto it).
void WindowCoordinator::keepSettingsOnScreen(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = p.screen();
    if (!screen) {
        placeSettings(panel, std::nullopt);
        return;
    }
    const Rect frame = p.frame();
    Rect kept = clampedIntoScreen(screen->frame, frame.origin, frame.size);
    if (kept != frame) p.setFrame(kept, true);
}

}  // namespace qvt
