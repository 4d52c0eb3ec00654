// Showing and placing the flyout panels, and re-placing everything after a settings or screen change.
#include "panels/FlyoutGeometry.h"
#include "panels/ScreenLookup.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

void WindowCoordinator::relayoutWindows() {
    if (isTaskbarOpen_) syncTaskbarWindows();
    if (taskbarAppWindowsWindow_) placeTaskbarAppWindows(taskbarAppWindowsWindow_);
    if (taskbarOverflowWindow_) placeTaskbarOverflow(taskbarOverflowWindow_);
    for (WindowCase windowCase :
         {WindowCase::start, WindowCase::search, WindowCase::calendar, WindowCase::quickSettings,
          WindowCase::language, WindowCase::tray, WindowCase::notifications, WindowCase::securityDialog,
          WindowCase::settings}) {
        if (const PanelRef& panel = *flyoutField(windowCase)) placeFlyout(windowCase, panel, nullptr, true);
    }
    if (isTaskbarOpen_) revealTaskbarWindows();
}

Result<void> WindowCoordinator::showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    if (screens_.screens().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the panel on");
    }
    if (windowCase == WindowCase::notifications) {
        // Opening again interrupts a close that is still playing out.
        notificationsCloseWorkItem_.cancel();
        isNotificationsClosing_ = false;
    }
    PanelRef& field = *flyoutField(windowCase);
    if (!field) {
        auto made = makeWindow(windowCase, true);
        if (!made) return made.error();
        field = *made;
    }
    PanelRef panel = field;
    placeFlyout(windowCase, panel, requester, false);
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

void WindowCoordinator::placeFlyout(WindowCase windowCase, const PanelRef& panel,
                                    const std::shared_ptr<WebView>& requester, bool onRelayout) {
    Panel& p = panel->panel();
    const Size size = specSize(windowCase);
    auto place = [&](const std::optional<Screen>& screen, auto frameFor) {
        if (!screen) return;  // no screen: the panel keeps its frame
        p.setFrame(frameFor(screen->frame, taskbarReservedHeight(*screen)), true);
    };
    switch (windowCase) {
        case WindowCase::taskbar: return;
        case WindowCase::taskbarAppWindows: placeTaskbarAppWindows(panel); return;
        case WindowCase::taskbarOverflow:
            placeTaskbarOverflow(panel);
            applyTaskbarOverflowHeight(panel);
            return;
        case WindowCase::start:
            place(startScreen(), [&](const Rect& s, double r) { return startFlyoutFrame(s, r, size); });
            return;
        case WindowCase::search:
            place(flyoutScreen(panel),
                  [&](const Rect& s, double r) { return searchFlyoutFrame(s, r, size); });
            return;
        case WindowCase::calendar:
        case WindowCase::quickSettings:
            place(flyoutScreen(panel),
                  [&](const Rect& s, double r) { return cornerFlyoutFrame(s, r, size); });
            return;
        case WindowCase::notifications:
            place(flyoutScreen(panel),
                  [&](const Rect& s, double r) { return notificationsFlyoutFrame(s, r, size); });
            return;
        case WindowCase::language: placeAnchoredPopup(panel, languageAnchorFrame_, windowCase); return;
        case WindowCase::tray: placeAnchoredPopup(panel, trayAnchorFrame_, windowCase); return;
        case WindowCase::securityDialog: placeSecurityDialog(panel); return;
        case WindowCase::settings: {
            if (onRelayout) {
                keepSettingsOnScreen(panel);
                return;
            }
            std::optional<Screen> screen;
            if (requester) {
                if (auto view = panels_.viewForWebView(requester)) {
                    if (auto window = (*view)->window()) screen = window->screen();
                }
            }
            placeSettings(panel, screen);
            return;
        }
    }
}

void WindowCoordinator::placeTaskbarAppWindows(const PanelRef& panel) {
    auto screen = appWindowsScreen();
    if (!screen) return;
    panel->panel().setFrame(taskbarPopupFrame(screen->frame, taskbarReservedHeight(*screen),
                                              specSize(WindowCase::taskbarAppWindows),
                                              taskbarAppWindowsAnchorFrame_, panels_.mouseLocation().x),
                            true);
}

void WindowCoordinator::placeTaskbarOverflow(const PanelRef& panel) {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    double reserved = taskbarReservedHeight(*screen);
    Rect frame = taskbarPopupFrame(screen->frame, reserved, specSize(WindowCase::taskbarOverflow),
                                   taskbarOverflowAnchorFrame_, panels_.mouseLocation().x);
    if (auto display = displayId(*screen)) {
        if (auto stored = taskbarOverflowHeights_.find(*display);
            stored != taskbarOverflowHeights_.end() && stored->second > 0) {
            frame.origin.y = screen->frame.minY() + reserved;
            frame.size.height = stored->second;
        }
    }
    panel->panel().setFrame(frame, true);
}

// The overflow popup stays invisible until its page has reported the height it needs.
void WindowCoordinator::applyTaskbarOverflowHeight(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = flyoutScreen(panel);
    auto display = screen ? displayId(*screen) : std::nullopt;
    auto stored = display ? taskbarOverflowHeights_.find(*display) : taskbarOverflowHeights_.end();
    if (!display || stored == taskbarOverflowHeights_.end() || !(stored->second > 0)) {
        p.setAlphaValue(0);
        return;
    }
    Rect current = p.frame();
    double x = clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
    p.setFrame(
        {{x, screen->frame.minY() + taskbarReservedHeight(*screen)}, {current.width(), stored->second}},
        true);
    p.setAlphaValue(1);
}

void WindowCoordinator::placeAnchoredPopup(const PanelRef& panel, const std::optional<Rect>& anchor,
                                           WindowCase windowCase) {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(
        anchoredPopupFrame(screen->frame, taskbarReservedHeight(*screen), specSize(windowCase), anchor),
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
