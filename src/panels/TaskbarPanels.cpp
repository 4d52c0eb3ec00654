/*
 * Keeps the taskbar's panels in a map keyed by display number, the same map auto-hide is given.
 * open() and later calls of syncTaskbarWindows() compare that map with the current screens and
 * settings, rebuild what no longer fits, place it and drop the rest; showing panels is left to
 * auto-hide. Themes, overflow heights and centre overflow items sit in separate maps with the same
 * keys and can outlast a panel, so an entry there does not mean that a panel exists.
 */
#include "panels/TaskbarPanels.h"

#include <fmt/format.h>

#include "panels/PanelWebView.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"

namespace qvt {

TaskbarPanels::TaskbarPanels(Dependencies d)
    : panels_(d.panels),
      screens_(d.screens),
      settingsStore_(d.settingsStore),
      logger_(d.log, "WindowCoordinator"),
      makeTaskbarPanel_(std::move(d.makeTaskbarPanel)),
      taskbarAutoHide_(TaskbarAutoHide::create({
          .runtime = d.runtime,
          .panels = d.panels,
          .screens = d.screens,
          .settingsStore = d.settingsStore,
          .taskbarWindows = taskbarWindows_,
          .flyoutDisplayIds = std::move(d.flyoutDisplayIds),
      })) {}

void TaskbarPanels::open() {
    // Set before the auto-hide update, which passes it on; the panels are synced in between, so
    // auto-hide starts with the map filled.
    isTaskbarOpen_ = true;
    syncTaskbarWindows();
    updateTaskbarAutoHide();
}

void TaskbarPanels::close() {
    isTaskbarOpen_ = false;
    // Ordering out comes first: clearing the map drops the references held here, and the panels
    // can no longer be reached through it.
    for (auto& [display, panel] : taskbarWindows_) panel->panel().orderOut();
    taskbarWindows_.clear();
    taskbarAutoHide_->stop(TaskbarAutoHide::Reveal::no);
}

void TaskbarPanels::updateTaskbarAutoHide() {
    taskbarAutoHide_->update(isTaskbarOpen_);
}

void TaskbarPanels::revealAfterRelayout() {
    if (isTaskbarOpen_) taskbarAutoHide_->reveal();
}

const TaskbarSettings& TaskbarPanels::taskbarSettings() const {
    return settingsStore_.payload().taskbar;
}

double TaskbarPanels::taskbarReservedHeight(const Screen& screen) const {
    auto display = displayId(screen);
    // Being in the map is what counts, not being visible, so a panel hidden by auto-hide still
    // reserves its band: large islandDock gives 56 + 16 = 72.
    if (!display || !taskbarWindows_.contains(*display)) return 0;
    const auto& settings = taskbarSettings();
    return qvt::taskbarReservedHeight(settings.theme, settings.size);
}

Rect TaskbarPanels::taskbarFrame(const Screen& screen) const {
    const auto& settings = taskbarSettings();
    return qvt::taskbarFrame(screen.frame, settings.theme, settings.size);
}

std::vector<Screen> TaskbarPanels::taskbarTargetScreens() const {
    auto screens = screens_.screens();
    if (taskbarSettings().showOnAllDisplays) return screens;
    if (auto main = mainOrFirstScreen(screens_)) return {*main};
    return {};
}

// A panel is kept while it is of the class the setting asks for and was built for the current theme;
// anything else is rebuilt, which also reloads its page.
bool TaskbarPanels::taskbarPanelStays(std::uint32_t display) const {
    // Asked first because a theme entry can remain without a panel, after close() or a failed
    // rebuild.
    auto it = taskbarWindows_.find(display);
    if (it == taskbarWindows_.end()) return false;
    const Panel& panel = it->second->panel();
    const auto& settings = taskbarSettings();
    // A panel with the non-activating style bit fits while the setting is on. Without the bit, its
    // ability to become key must be the opposite of the setting: a keyable panel stays while
    // nonActivating is false and is rebuilt once it turns true.
    bool classMatches = (panel.properties().styleMask & StyleMask::nonactivatingPanel)
                            ? settings.nonActivating
                            : panel.canBecomeKeyWindow() == !settings.nonActivating;
    auto theme = taskbarWindowThemes_.find(display);
    TaskbarTheme built = theme == taskbarWindowThemes_.end() ? TaskbarTheme::win11 : theme->second;
    return classMatches && built == settings.theme;
}

void TaskbarPanels::syncTaskbarWindows() {
    std::set<std::uint32_t> seen;
    for (const Screen& screen : taskbarTargetScreens()) {
        auto display = displayId(screen);
        if (!display) continue;
        seen.insert(*display);
        if (!taskbarPanelStays(*display)) rebuildTaskbarPanel(*display);
        // Looked up again, since a rebuild may have replaced the panel or left the display with
        // none. Kept panels are framed too, which is how a new size or screen frame reaches them
        // without a rebuild.
        if (auto panel = taskbarWindows_.find(*display); panel != taskbarWindows_.end())
            panel->second->panel().setFrame(taskbarFrame(screen), true);
    }
    // With displays 1 and 2 and showOnAllDisplays switched off while 1 is the main one, seen is
    // {1} and the panel of 2 goes here.
    removeTaskbarPanelsExcept(seen);
}

// The old panel goes before the new one is made; a display whose new panel cannot be made has none.
void TaskbarPanels::rebuildTaskbarPanel(std::uint32_t display) {
    if (auto old = taskbarWindows_.find(display); old != taskbarWindows_.end()) {
        old->second->panel().orderOut();
        taskbarWindows_.erase(old);
    }
    auto made = makeTaskbarPanel_();
    if (!made) {
        logger_.error(fmt::format("no taskbar panel for display {}: {}", display, made.error().message));
        return;
    }
    taskbarWindows_[display] = *made;
    // Recorded after success, so taskbarPanelStays compares with the theme this panel was made
    // under.
    taskbarWindowThemes_[display] = taskbarSettings().theme;
}

void TaskbarPanels::removeTaskbarPanelsExcept(const std::set<std::uint32_t>& kept) {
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
    // Heights go for every display outside kept, not just those removed above, and are left alone
    // when no panel went.
    if (removed) {
        std::erase_if(taskbarOverflowHeights_,
                      [&](const auto& entry) { return !kept.contains(entry.first); });
    }
}

PanelRef TaskbarPanels::taskbarWindowUnderMouse() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) {
        if (auto display = displayId(*screen)) {
            if (auto it = taskbarWindows_.find(*display); it != taskbarWindows_.end()) return it->second;
        }
    }
    // With the pointer on no screen, or on one without a taskbar panel, the lowest display number
    // answers, or null when there are no panels.
    return taskbarWindows_.empty() ? nullptr : taskbarWindows_.begin()->second;
}

PanelRef TaskbarPanels::taskbarPanelFor(const std::shared_ptr<Panel>& panel) const {
    if (!panel) return nullptr;
    for (const auto& [display, taskbar] : taskbarWindows_) {
        if (taskbar->platformPanel() == panel) return taskbar;
    }
    return nullptr;
}

std::optional<Screen> TaskbarPanels::firstTaskbarScreen() const {
    for (const auto& [display, panel] : taskbarWindows_) {
        if (auto screen = panel->panel().screen()) return screen;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<WebView>> TaskbarPanels::taskbarWebViews() const {
    std::vector<std::shared_ptr<WebView>> views;
    for (const auto& [display, panel] : taskbarWindows_) {
        if (auto webView = firstWebView(panel->panel())) views.push_back(std::move(webView));
    }
    return views;
}

std::optional<double> TaskbarPanels::taskbarOverflowHeightOn(const Screen& screen) const {
    auto display = displayId(screen);
    if (!display) return std::nullopt;
    auto stored = taskbarOverflowHeights_.find(*display);
    if (stored == taskbarOverflowHeights_.end() || !(stored->second > 0)) return std::nullopt;
    return stored->second;
}

void TaskbarPanels::keepTaskbarOverflowHeight(std::uint32_t display, double height) {
    // NaN fails this comparison too and is forgotten like 0.
    if (height > 0)
        taskbarOverflowHeights_[display] = height;
    else
        taskbarOverflowHeights_.erase(display);
}

void TaskbarPanels::keepCenterOverflowIds(std::uint32_t display, std::vector<std::string> ids) {
    taskbarCenterOverflowIdsByDisplayID_[display] = std::move(ids);
}

std::vector<std::string> TaskbarPanels::centerOverflowIdsOn(std::uint32_t display) const {
    auto it = taskbarCenterOverflowIdsByDisplayID_.find(display);
    return it == taskbarCenterOverflowIdsByDisplayID_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace qvt
