// Taskbar panels per display, the band they reserve, and the screens panels are shown on.
#include <fmt/format.h>

#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

double WindowCoordinator::taskbarReservedHeight(const Screen& screen) const {
    auto display = displayId(screen);
    if (!display || !taskbarWindows_.contains(*display)) return 0;
    const auto& settings = taskbarSettings();
    return qvt::taskbarReservedHeight(settings.theme, settings.size);
}

Rect WindowCoordinator::taskbarFrame(const Screen& screen) const {
    const auto& settings = taskbarSettings();
    return qvt::taskbarFrame(screen.frame, settings.theme, settings.size);
}

std::vector<Screen> WindowCoordinator::taskbarTargetScreens() const {
    auto screens = screens_.screens();
    if (taskbarSettings().showOnAllDisplays) return screens;
    if (auto main = mainOrFirstScreen(screens_)) return {*main};
    return {};
}

// A panel is kept while it is of the class the setting asks for and was built for the current theme;
// anything else is rebuilt, which also reloads its page.
bool WindowCoordinator::taskbarPanelStays(std::uint32_t display) const {
    auto it = taskbarWindows_.find(display);
    if (it == taskbarWindows_.end()) return false;
    const Panel& panel = it->second->panel();
    const auto& settings = taskbarSettings();
    bool classMatches = (panel.properties().styleMask & StyleMask::nonactivatingPanel)
                            ? settings.nonActivating
                            : panel.canBecomeKeyWindow() == !settings.nonActivating;
    auto theme = taskbarWindowThemes_.find(display);
    TaskbarTheme built = theme == taskbarWindowThemes_.end() ? TaskbarTheme::win11 : theme->second;
    return classMatches && built == settings.theme;
}

void WindowCoordinator::syncTaskbarWindows() {
    std::set<std::uint32_t> seen;
    for (const Screen& screen : taskbarTargetScreens()) {
        auto display = displayId(screen);
        if (!display) continue;
        seen.insert(*display);
        if (!taskbarPanelStays(*display)) rebuildTaskbarPanel(*display);
        if (auto panel = taskbarWindows_.find(*display); panel != taskbarWindows_.end())
            panel->second->panel().setFrame(taskbarFrame(screen), true);
    }
    removeTaskbarPanelsExcept(seen);
}

// The old panel goes before the new one is made; a display whose new panel cannot be made has none.
void WindowCoordinator::rebuildTaskbarPanel(std::uint32_t display) {
    if (auto old = taskbarWindows_.find(display); old != taskbarWindows_.end()) {
        old->second->panel().orderOut();
        taskbarWindows_.erase(old);
    }
    auto made = makeWindow(WindowCase::taskbar, true);
    if (!made) {
        logger_.error(fmt::format("no taskbar panel for display {}: {}", display, made.error().message));
        return;
    }
    taskbarWindows_[display] = *made;
    taskbarWindowThemes_[display] = taskbarSettings().theme;
}

void WindowCoordinator::removeTaskbarPanelsExcept(const std::set<std::uint32_t>& kept) {
    bool removed = false;
    for (auto it = taskbarWindows_.begin(); it != taskbarWindows_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->panel().orderOut();
        taskbarWindowThemes_.erase(it->first);
        it = taskbarWindows_.erase(it);
        removed = true;
    }
    if (removed) {
        std::erase_if(taskbarOverflowHeights_,
                      [&](const auto& entry) { return !kept.contains(entry.first); });
    }
}

WindowCoordinator::PanelRef WindowCoordinator::taskbarWindowUnderMouse() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) {
        if (auto display = displayId(*screen)) {
            if (auto it = taskbarWindows_.find(*display); it != taskbarWindows_.end()) return it->second;
        }
    }
    return taskbarWindows_.empty() ? nullptr : taskbarWindows_.begin()->second;
}

std::optional<Screen> WindowCoordinator::screenOfPanel(const PanelRef& panel) const {
    if (!panel) return std::nullopt;
    return panel->panel().screen();
}

std::optional<Screen> WindowCoordinator::firstTaskbarScreen() const {
    for (const auto& [display, panel] : taskbarWindows_) {
        if (auto screen = panel->panel().screen()) return screen;
    }
    return std::nullopt;
}

std::optional<Screen> WindowCoordinator::startScreen() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    if (auto key = panels_.keyWindow()) {
        for (const auto& [display, panel] : taskbarWindows_) {
            if (panel->platformPanel() == key) {
                if (auto screen = key->screen()) return screen;
            }
        }
    }
    if (auto screen = firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> WindowCoordinator::appWindowsScreen() const {
    auto screens = screens_.screens();
    const FlyoutSlot& popup = *flyouts_.find(WindowCase::taskbarAppWindows);
    if (popup.buttonAnchorFrame) {
        if (auto screen = screenContainingPoint(screens, popup.buttonAnchorFrame->center())) return screen;
    }
    if (auto screen = screenContainingPoint(screens, panels_.mouseLocation())) return screen;
    if (auto screen = screenOfPanel(popup.panel)) return screen;
    if (auto screen = firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> WindowCoordinator::flyoutScreen(const PanelRef& panel) const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    if (auto key = panels_.keyWindow(); key && panel && panel->platformPanel() == key) {
        if (auto screen = key->screen()) return screen;
    }
    if (auto screen = firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

}  // namespace qvt
