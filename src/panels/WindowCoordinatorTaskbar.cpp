// The screens the flyouts are shown on.
#include "panels/ScreenLookup.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

// Empty for a missing panel as well as for one that is on no screen, so callers can go straight on
// to their next choice.
std::optional<Screen> WindowCoordinator::screenOfPanel(const PanelRef& panel) const {
    if (!panel) return std::nullopt;
    return panel->panel().screen();
}

// Tries the pointer's screen, then that of the key window if it is a taskbar panel, then the first
// taskbar's, and last the main or first screen.
std::optional<Screen> WindowCoordinator::startScreen() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    if (auto key = panels_.keyWindow()) {
        for (const auto& [display, panel] : taskbar_->taskbarWindows()) {
            // Another key window, such as settings, does not count; only a taskbar says where
            // start belongs.
            if (panel->platformPanel() == key) {
                if (auto screen = key->screen()) return screen;
            }
        }
    }
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

// The button comes before the pointer, so the popup stays on its button's screen even when the
// pointer has moved to another.
std::optional<Screen> WindowCoordinator::appWindowsScreen() const {
    auto screens = screens_.screens();
    const FlyoutSlot& popup = *flyouts_.find(WindowCase::taskbarAppWindows);
    if (popup.buttonAnchorFrame) {
        // The centre decides for a button that reaches over a screen's edge.
        if (auto screen = screenContainingPoint(screens, popup.buttonAnchorFrame->center())) return screen;
    }
    if (auto screen = screenContainingPoint(screens, panels_.mouseLocation())) return screen;
    if (auto screen = screenOfPanel(popup.panel)) return screen;
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> WindowCoordinator::flyoutScreen(const PanelRef& panel) const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    // The key window counts only when it is the flyout being placed, which then stays on its own
    // screen.
    if (auto key = panels_.keyWindow(); key && panel && panel->platformPanel() == key) {
        if (auto screen = key->screen()) return screen;
    }
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

}  // namespace qvt
