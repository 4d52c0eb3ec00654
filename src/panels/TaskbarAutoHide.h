// TaskbarAutoHide: hides the taskbar panels while the pointer is away from them and brings each
// back when the pointer touches the bottom edge of its display, rests on the visible panel, or while
// a flyout or menu is visible on that display. While the taskbar is open and `taskbar.autoHide` is
// on, a repeating timer checks 12.5 times a second; a panel hides no sooner than 0.25 s after the
// first check that found it unwanted.
//
//   auto autoHide = TaskbarAutoHide::create({.runtime = runtime, .panels = panels, .screens = screens,
//                                            .settingsStore = settings, .taskbarWindows = taskbarWindows_,
//                                            .flyoutDisplayIds = [weak] { ... }});
//   autoHide->update(isTaskbarOpen);   // after opening the taskbar or changing a setting
//   autoHide->reveal();                // after the panels were re-placed
//
// A hidden panel keeps its frame and alpha; it only ignores the mouse and is ordered out. Panels are
// ordered front or out only when their visibility changes.
//
// Thread affinity: main queue only. The timer holds this object weakly; destroying it stops the timer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "foundation/settings/SettingsStore.h"
#include "panels/PanelSlot.h"
#include "platform/Panels.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"

namespace qvt {

class TaskbarAutoHide : public std::enable_shared_from_this<TaskbarAutoHide> {
public:
    using TaskbarWindows = std::map<std::uint32_t, PanelRef>;

    struct Dependencies {
        Runtime& runtime;
        Panels& panels;
        Screens& screens;
        SettingsStore& settingsStore;
        // The taskbar panels by display number, read at each check; it outlives this object.
        const TaskbarWindows& taskbarWindows;
        // Display numbers whose taskbar stays up because a flyout or menu is visible there.
        std::function<std::set<std::uint32_t>()> flyoutDisplayIds;
    };

    static constexpr double kInterval = 0.08;
    static constexpr double kTolerance = 0.02;
    static constexpr double kDelay = 0.25;

    enum class Reveal { no, yes };

    static std::shared_ptr<TaskbarAutoHide> create(Dependencies dependencies);
    TaskbarAutoHide(const TaskbarAutoHide&) = delete;
    TaskbarAutoHide& operator=(const TaskbarAutoHide&) = delete;

    // Follows the taskbar and the setting: a closed taskbar stops the timer and forgets pending hides
    // (panels stay as they are); auto-hide off stops it and shows every panel; on, it starts the timer
    // and checks at once.
    void update(bool isTaskbarOpen);
    // Stops the timer, forgets pending hides and, when asked, shows every panel.
    void stop(Reveal reveal);
    // Starts the repeating timer unless it runs already.
    void startTimer();
    // One check of every panel whose display still has a screen; nothing while auto-hide is off.
    void tick();
    // Shows every panel, or with auto-hide on, runs one check instead.
    void reveal();

    bool hasTimer() const { return timer_ != nullptr; }
    // Monotonic seconds after which each display's panel hides; only displays with a pending hide.
    const std::map<std::uint32_t, double>& hideDeadlines() const { return hideDeadlines_; }

private:
    explicit TaskbarAutoHide(Dependencies dependencies);
    bool isAutoHideOn() const;
    void showAll();
    bool shouldShow(std::uint32_t display, const Panel& panel, const Screen& screen, Point mouse,
                    const std::set<std::uint32_t>& flyoutDisplays) const;
    void hideWhenDue(std::uint32_t display, Panel& panel, double now);

    Runtime& runtime_;
    Panels& panels_;
    Screens& screens_;
    SettingsStore& settingsStore_;
    const TaskbarWindows& taskbarWindows_;
    std::function<std::set<std::uint32_t>()> flyoutDisplayIds_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::map<std::uint32_t, double> hideDeadlines_;
};

}  // namespace qvt
