// TaskbarAppWindowsHover: the app-window popup follows the pointer: it stays while the pointer is
// over the popup or the button that opened it (with a small margin) and closes a moment after the
// pointer has left both.
//
//   TaskbarAppWindowsHover hover({.runtime = runtime, .panels = panels, .slot = popupSlot,
//                                 .close = [this] { close(WindowCase::taskbarAppWindows); }});
//   hover.watch();                  // the popup has opened
//   hover.evaluate(Throttle::none); // its frame or button changed
//   hover.stop();                   // it closed
//
// The pointer's movements come through monitors owned here; checks they cause are throttled to a
// frame rate. The close that waits is the slot's pending close, so opening or anchoring the popup
// again calls it off. Destroying this removes the monitors and the deferred check.
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "panels/FlyoutSlots.h"
#include "platform/Panels.h"
#include "platform/Runtime.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class TaskbarAppWindowsHover {
public:
    struct Dependencies {
        Runtime& runtime;
        Panels& panels;
        // The popup's slot; it outlives this.
        FlyoutSlot& slot;
        // Closes the popup.
        std::function<void()> close;
    };

    // Whether a check may be put off to keep to the check interval.
    enum class Throttle { none, toInterval };

    explicit TaskbarAppWindowsHover(Dependencies dependencies);
    TaskbarAppWindowsHover(const TaskbarAppWindowsHover&) = delete;
    TaskbarAppWindowsHover& operator=(const TaskbarAppWindowsHover&) = delete;

    // Starts following the pointer, in other applications' windows and in this one's.
    void watch();
    // Stops following it and forgets when it last looked.
    void stop();
    // Looks where the pointer is: inside calls off a pending close, outside starts one.
    void evaluate(Throttle throttle);

private:
    FlyoutSlot& slot_;
    Runtime& runtime_;
    Panels& panels_;
    std::function<void()> close_;
    std::vector<ScopedEventMonitor> monitors_;
    double lastEvaluatedAt_ = -std::numeric_limits<double>::infinity();
    // A pointer move that came too soon after the last check is looked at once the interval is
    // over, so the last move before the pointer rests is never lost.
    ScopedTask pendingCheck_;
    WeakPtrFactory<TaskbarAppWindowsHover> weakFactory_{this};
};

}  // namespace qvt
