// TaskbarPanels: the taskbar's panels, one per target display, kept in step with the displays and
// the settings, the band they keep free at the bottom of each screen, the heights and items the
// taskbar's pages report per display, and the auto-hide that hides and reveals them.
//
//   TaskbarPanels taskbar({.runtime = runtime, .panels = panels, .screens = screens,
//                          .settingsStore = settings, .log = log,
//                          .makeTaskbarPanel = [weak] { ... },
//                          .flyoutDisplayIds = [weak] { ... }});
//   taskbar.open();                    // a panel on every target display
//   taskbar.syncTaskbarWindows();      // after a settings or screen change
//
// Panels are kept per display number in ascending order; wherever "the first taskbar panel" matters,
// it is the one of the lowest display number. Settings are read each time an operation runs, never
// cached, except that each panel remembers the theme it was built with. Destroying this object stops
// auto-hide; its panels are not ordered out.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/settings/SettingsStore.h"
#include "panels/PanelSlot.h"
#include "panels/TaskbarAutoHide.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"
#include "platform/WebView.h"

namespace qvt {

class TaskbarPanels {
public:
    using TaskbarWindows = std::map<std::uint32_t, PanelRef>;

    struct Dependencies {
        Runtime& runtime;
        Panels& panels;
        Screens& screens;
        SettingsStore& settingsStore;
        LogSink& log;
        // A new taskbar panel with its page, neither placed nor shown.
        std::function<Result<PanelRef>()> makeTaskbarPanel;
        // Display numbers whose taskbar stays up because a flyout or menu is visible there.
        std::function<std::set<std::uint32_t>()> flyoutDisplayIds;
    };

    explicit TaskbarPanels(Dependencies dependencies);
    TaskbarPanels(const TaskbarPanels&) = delete;
    TaskbarPanels& operator=(const TaskbarPanels&) = delete;

    // Opens the taskbar: a panel on every target display, shown through auto-hide. An open taskbar
    // follows displays added later.
    void open();
    // Orders every panel out, forgets them and stops auto-hide; the themes, overflow heights and
    // centre overflow items stay.
    void close();
    bool isTaskbarOpen() const { return isTaskbarOpen_; }

    // The height the taskbar keeps free above the bottom of the screen: 0 without a taskbar panel on it.
    double taskbarReservedHeight(const Screen& screen) const;
    // The frame of a taskbar panel on the screen for the current theme and size.
    Rect taskbarFrame(const Screen& screen) const;
    // Creates, rebuilds, frames and removes panels so there is one per target display. Shows nothing.
    void syncTaskbarWindows();
    // Starts, stops or re-checks auto-hide after the taskbar opened or a setting changed.
    void updateTaskbarAutoHide();
    // Shows every panel of an open taskbar after they were re-placed, or with auto-hide on, checks
    // them once.
    void revealAfterRelayout();

    PanelRef taskbarWindowUnderMouse() const;
    // The taskbar panel that is this platform panel, or nothing.
    PanelRef taskbarPanelFor(const std::shared_ptr<Panel>& panel) const;
    bool isTaskbarPanel(const std::shared_ptr<Panel>& panel) const {
        return taskbarPanelFor(panel) != nullptr;
    }
    // The screen of the first panel that is on one.
    std::optional<Screen> firstTaskbarScreen() const;
    std::vector<std::shared_ptr<WebView>> taskbarWebViews() const;

    // The height the overflow page asked for on the screen's display, when it asked for one.
    std::optional<double> taskbarOverflowHeightOn(const Screen& screen) const;
    // Keeps the overflow popup's height for the display; 0 or less forgets it.
    void keepTaskbarOverflowHeight(std::uint32_t display, double height);
    // The taskbar items that did not fit in the centre of the bar on the display.
    void keepCenterOverflowIds(std::uint32_t display, std::vector<std::string> ids);
    std::vector<std::string> centerOverflowIdsOn(std::uint32_t display) const;

    const TaskbarWindows& taskbarWindows() const { return taskbarWindows_; }
    const std::map<std::uint32_t, TaskbarTheme>& taskbarWindowThemes() const { return taskbarWindowThemes_; }
    const std::map<std::uint32_t, double>& taskbarOverflowHeights() const { return taskbarOverflowHeights_; }
    const TaskbarAutoHide& taskbarAutoHide() const { return *taskbarAutoHide_; }

private:
    friend struct WindowCoordinatorProbe;

    std::vector<Screen> taskbarTargetScreens() const;
    bool taskbarPanelStays(std::uint32_t display) const;
    void rebuildTaskbarPanel(std::uint32_t display);
    void removeTaskbarPanelsExcept(const std::set<std::uint32_t>& kept);
    const TaskbarSettings& taskbarSettings() const;

    Panels& panels_;
    Screens& screens_;
    SettingsStore& settingsStore_;
    Logger logger_;
    std::function<Result<PanelRef>()> makeTaskbarPanel_;

    bool isTaskbarOpen_ = false;
    TaskbarWindows taskbarWindows_;
    std::map<std::uint32_t, TaskbarTheme> taskbarWindowThemes_;
    std::map<std::uint32_t, double> taskbarOverflowHeights_;
    // Not pruned when a display goes, unlike the overflow heights.
    std::map<std::uint32_t, std::vector<std::string>> taskbarCenterOverflowIdsByDisplayID_;
    // Reads taskbarWindows_, so it is declared after it and goes first.
    std::shared_ptr<TaskbarAutoHide> taskbarAutoHide_;
};

}  // namespace qvt
