// SimDesktop: the simulated Mac's windows and displays, the one table that the window server, the
// Accessibility tree and the workspace all read and change.
//
//   auto safari = mac.workspace.launchApp("com.apple.Safari");
//   auto window = mac.desktop.openWindow(safari->processIdentifier, {.title = "Start Page",
//                                                                    .frame = {{100, 80}, {1000, 700}}});
//   mac.desktop.setMinimized(window, true);      // off screen, as the Dock would show it
//   mac.desktop.focusWindow(window);             // its application in front, the window focused
//
// Windows are kept front to back (the first is the frontmost). Each belongs to a process, has a
// window-server number, a title, a frame in global display coordinates (origin at the top left of
// the main display), a layer and an alpha, and is minimised or not. A window is on screen when it
// is neither minimised nor of a hidden application. Each application has a focused window, the one
// its Accessibility element names: the frontmost of its windows that are not minimised.
//
// The displays start as one 1440 x 900 display numbered 1, as SimScreens does.
// Thread affinity: any thread; one lock guards the table. Change listeners are called without it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Geometry.h"

namespace qvt::sim {

struct SimWindowSpec {
    std::string title;
    Rect frame{{100, 100}, {800, 600}};
    bool minimized = false;
    std::int64_t layer = 0;
    double alpha = 1.0;
    std::string subrole = "AXStandardWindow";
    bool accessible = true;           // the application exposes the window through Accessibility
    bool exposesWindowNumber = true;  // its element answers "AXWindowNumber"
    Size minimumSize{120, 60};        // frames set through Accessibility clamp to this
};

struct SimWindow : SimWindowSpec {
    std::uint32_t number = 0;
    int ownerPID = 0;
    bool isOnScreen = false;
};

struct SimDisplay {
    std::uint32_t id = 0;
    Rect bounds;  // global display coordinates
};

class SimDesktop {
public:
    // What changed, for the Accessibility observers: a window moved or resized, or an
    // application's focused window changed.
    enum class Change { moved, resized, focusedWindow };
    using ChangeListener = std::function<void(int pid, std::uint32_t window, Change change)>;
    // Whether an application is hidden (asked of the workspace).
    using HiddenQuery = std::function<bool(int pid)>;

    SimDesktop();

    // ---- windows ----
    // Opens a window in front of every other and answers its number.
    std::uint32_t openWindow(int pid, SimWindowSpec spec);
    // Removes the window; false when there is none.
    bool closeWindow(std::uint32_t number);
    void closeWindowsOf(int pid);
    std::optional<SimWindow> window(std::uint32_t number) const;
    // Every window front to back.
    std::vector<SimWindow> windows() const;
    std::size_t windowCount() const;
    std::vector<SimWindow> windowsOf(int pid) const;
    // The process of the window, without copying it.
    std::optional<int> ownerOf(std::uint32_t number) const;
    // The numbers of the application's windows that Accessibility exposes, front to back.
    std::vector<std::uint32_t> accessibleWindowNumbersOf(int pid) const;

    // A window as the table holds it, read in place so that frequent readers (the window list,
    // Accessibility) copy only what they answer.
    struct WindowView {
        const SimWindowSpec& spec;
        std::uint32_t number;
        int ownerPID;
    };
    // Calls `visit(view, isOnScreen)` with every window front to back, or only those on screen. Runs
    // under the table's lock: `visit` must not call back into the desktop.
    template <class Visit>
    void visitWindows(bool onScreenOnly, Visit&& visit) const {
        std::lock_guard lock(mutex_);
        // An application's windows tend to lie together, so its hidden state is asked once per run.
        std::optional<std::pair<int, bool>> lastHidden;
        for (const auto& p : order_) {
            const auto& entry = windows_.at(p.number);
            bool isOnScreen = !entry.spec.minimized;
            if (isOnScreen && isHidden_) {
                if (!lastHidden || lastHidden->first != p.pid) lastHidden.emplace(p.pid, isHidden_(p.pid));
                isOnScreen = !lastHidden->second;
            }
            if (onScreenOnly && !isOnScreen) continue;
            visit(WindowView{entry.spec, p.number, entry.pid}, isOnScreen);
        }
    }
    // Calls `visit(view)` with the window under the table's lock; false when there is no such window.
    template <class Visit>
    bool visitWindow(std::uint32_t number, Visit&& visit) const {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(number);
        if (it == windows_.end()) return false;
        visit(WindowView{it->second.spec, number, it->second.pid});
        return true;
    }

    void setTitle(std::uint32_t number, std::string title);
    // Sets the frame, clamped to the window's minimum size; false when there is no such window.
    bool setFrame(std::uint32_t number, Rect frame);
    bool setMinimized(std::uint32_t number, bool minimized);
    // Moves the window in front of every other; false when there is none.
    bool raise(std::uint32_t number);
    // Moves every window of the application in front, keeping their order.
    void raiseApplication(int pid);
    // Makes the window its application's focused window and raises it.
    bool focusWindow(std::uint32_t number);
    std::optional<std::uint32_t> focusedWindow(int pid) const;

    // ---- displays ----
    std::vector<SimDisplay> displays() const;
    void setDisplays(std::vector<SimDisplay> displays);

    // ---- wiring (SimMac) ----
    void setHiddenQuery(HiddenQuery query);
    void setChangeListener(ChangeListener listener);

private:
    struct Entry {
        SimWindowSpec spec;
        int pid = 0;
    };

    SimWindow describe(std::uint32_t number, const Entry& entry) const;
    // The first window of the application that is not minimised, in z-order; caller holds the lock.
    std::optional<std::uint32_t> frontWindowOfLocked(int pid) const;
    void refocusLocked(int pid);
    void moveToFrontLocked(std::uint32_t number, int pid);
    void notify(int pid, std::uint32_t number, Change change);
    // The windows' z-order changed, so the per-application order is worked out again when next asked.
    void orderChangedLocked() { accessibleByPid_.reset(); }

    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, Entry> windows_;
    struct Placement {
        std::uint32_t number;
        int pid;
    };
    std::vector<Placement> order_;  // front to back
    // Each application's accessible windows front to back, derived from `order_` on demand.
    mutable std::optional<std::map<int, std::vector<std::uint32_t>>> accessibleByPid_;
    std::map<int, std::uint32_t> focused_;
    std::uint32_t nextNumber_ = 101;
    std::vector<SimDisplay> displays_;
    HiddenQuery isHidden_;
    ChangeListener onChange_;
};

}  // namespace qvt::sim
