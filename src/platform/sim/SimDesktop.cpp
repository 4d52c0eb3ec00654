/*
 * Keeps simulated windows in two structures that must agree: `windows_` holds each window's data
 * by number, and `order_` lists the same numbers front to back. Both change together under
 * `mutex_`, and a change of order also drops the cached per-application lists. Methods ending in
 * `Locked` expect the caller to hold that lock. Methods that report a change gather what they need
 * under the lock, release it, then call `notify`, so a listener can query the desktop again.
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace qvt::sim {

SimDesktop::SimDesktop() : displays_{{1, {{0, 0}, {1440, 900}}}} {}

std::uint32_t SimDesktop::openWindow(int pid, SimWindowSpec spec) {
    std::uint32_t number;
    {
        std::lock_guard lock(mutex_);
        number = nextNumber_++;
        // Read before the next line moves `spec` away.
        bool minimized = spec.minimized;
        windows_[number] = Entry{std::move(spec), pid};
        order_.insert(order_.begin(), Placement{number, pid});
        orderChangedLocked();
        // A window opened minimised leaves the application's focus as it was, though the listener
        // is still called below.
        if (!minimized) focused_[pid] = number;
    }
    // Called after the block has released the lock, because `notify` takes `mutex_` itself.
    notify(pid, number, Change::focusedWindow);
    return number;
}

bool SimDesktop::closeWindow(std::uint32_t number) {
    int pid;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(number);
        if (it == windows_.end()) return false;
        // Copied out first, since erasing the entry invalidates `it`.
        pid = it->second.pid;
        windows_.erase(it);
        std::erase_if(order_, [&](const Placement& p) { return p.number == number; });
        orderChangedLocked();
        // Refocusing walks `order_` and looks each number up with `at`, so the closed window must
        // already be gone from both structures.
        if (focused_.contains(pid) && focused_[pid] == number) refocusLocked(pid);
    }
    notify(pid, number, Change::focusedWindow);
    return true;
}

void SimDesktop::closeWindowsOf(int pid) {
    // `windowsOf` answers a copy, so `closeWindow` can change `order_` during the loop. Each
    // window closed gives its own notification.
    for (const auto& window : windowsOf(pid)) closeWindow(window.number);
}

SimWindow SimDesktop::describe(std::uint32_t number, const Entry& entry) const {
    SimWindow window;
    static_cast<SimWindowSpec&>(window) = entry.spec;
    window.number = number;
    window.ownerPID = entry.pid;
    // The hidden query runs while the lock is held, so it must not call back into the desktop.
    // With no query set, only minimising takes a window off screen.
    window.isOnScreen = !entry.spec.minimized && !(isHidden_ && isHidden_(entry.pid));
    return window;
}

std::optional<SimWindow> SimDesktop::window(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(number);
    if (it == windows_.end()) return std::nullopt;
    return describe(number, it->second);
}

std::vector<SimWindow> SimDesktop::windows() const {
    std::lock_guard lock(mutex_);
    std::vector<SimWindow> result;
    result.reserve(order_.size());
    for (const auto& p : order_) result.push_back(describe(p.number, windows_.at(p.number)));
    return result;
}

std::size_t SimDesktop::windowCount() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

std::optional<int> SimDesktop::ownerOf(std::uint32_t number) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(number);
    if (it == windows_.end()) return std::nullopt;
    return it->second.pid;
}

std::vector<SimWindow> SimDesktop::windowsOf(int pid) const {
    std::lock_guard lock(mutex_);
    std::vector<SimWindow> result;
    for (const auto& p : order_) {
        if (p.pid == pid) result.push_back(describe(p.number, windows_.at(p.number)));
    }
    return result;
}

std::vector<std::uint32_t> SimDesktop::accessibleWindowNumbersOf(int pid) const {
    std::lock_guard lock(mutex_);
    // One pass over `order_` fills the lists of all applications, and they serve later calls until
    // the order changes. Minimised windows are included; only the `accessible` flag decides.
    if (!accessibleByPid_) {
        accessibleByPid_.emplace();
        for (const auto& p : order_) {
            if (windows_.at(p.number).spec.accessible) (*accessibleByPid_)[p.pid].push_back(p.number);
        }
    }
    auto it = accessibleByPid_->find(pid);
    return it == accessibleByPid_->end() ? std::vector<std::uint32_t>{} : it->second;
}

void SimDesktop::moveToFrontLocked(std::uint32_t number, int pid) {
    // Erasing first keeps each number in `order_` once. With 103, 102, 101 front to back, moving
    // 101 gives 101, 103, 102.
    std::erase_if(order_, [&](const Placement& p) { return p.number == number; });
    order_.insert(order_.begin(), Placement{number, pid});
    orderChangedLocked();
}

void SimDesktop::setTitle(std::uint32_t number, std::string title) {
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(number); it != windows_.end()) it->second.spec.title = std::move(title);
}

bool SimDesktop::setFrame(std::uint32_t number, Rect frame) {
    int pid;
    bool moved, resized;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(number);
        if (it == windows_.end()) return false;
        auto& spec = it->second.spec;
        // Clamping comes before the comparisons, so a request that clamps back to the current size
        // is not reported as a resize. With a minimum of 120 x 60, asking for 100 x 200 stores 120
        // x 200.
        frame.size.width = std::max(frame.size.width, spec.minimumSize.width);
        frame.size.height = std::max(frame.size.height, spec.minimumSize.height);
        moved = frame.origin != spec.frame.origin;
        resized = frame.size != spec.frame.size;
        spec.frame = frame;
        pid = it->second.pid;
    }
    if (moved) notify(pid, number, Change::moved);
    if (resized) notify(pid, number, Change::resized);
    return true;
}

bool SimDesktop::setMinimized(std::uint32_t number, bool minimized) {
    int pid;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(number);
        if (it == windows_.end()) return false;
        // Set before refocusing, so that `frontWindowOfLocked` passes over the window just
        // minimised.
        it->second.spec.minimized = minimized;
        pid = it->second.pid;
        if (!minimized) {
            // A window coming back from the Dock comes to the front of its application.
            moveToFrontLocked(number, pid);
            focused_[pid] = number;
        } else if (focused_.contains(pid) && focused_[pid] == number) {
            refocusLocked(pid);
        }
    }
    notify(pid, number, Change::focusedWindow);
    return true;
}

bool SimDesktop::raise(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(number);
    if (it == windows_.end()) return false;
    moveToFrontLocked(number, it->second.pid);
    return true;
}

void SimDesktop::raiseApplication(int pid) {
    std::lock_guard lock(mutex_);
    // A stable partition keeps the relative order on both sides: windows of processes 5, 7, 5, 7
    // become 5, 5, 7, 7 when 5 is raised.
    std::stable_partition(order_.begin(), order_.end(), [&](const Placement& p) { return p.pid == pid; });
    orderChangedLocked();
}

bool SimDesktop::focusWindow(std::uint32_t number) {
    int pid;
    {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(number);
        if (it == windows_.end()) return false;
        pid = it->second.pid;
        focused_[pid] = number;
        moveToFrontLocked(number, pid);
    }
    notify(pid, number, Change::focusedWindow);
    return true;
}

std::optional<std::uint32_t> SimDesktop::focusedWindow(int pid) const {
    std::lock_guard lock(mutex_);
    auto it = focused_.find(pid);
    if (it == focused_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> SimDesktop::frontWindowOfLocked(int pid) const {
    for (const auto& p : order_) {
        if (p.pid == pid && !windows_.at(p.number).spec.minimized) return p.number;
    }
    return std::nullopt;
}

// Gives the focus to the frontmost window that is not minimised. When none is left the entry is
// erased, and `focusedWindow` then answers nothing.
void SimDesktop::refocusLocked(int pid) {
    if (auto front = frontWindowOfLocked(pid)) {
        focused_[pid] = *front;
    } else {
        focused_.erase(pid);
    }
}

std::vector<SimDisplay> SimDesktop::displays() const {
    std::lock_guard lock(mutex_);
    return displays_;
}

void SimDesktop::setDisplays(std::vector<SimDisplay> displays) {
    std::lock_guard lock(mutex_);
    displays_ = std::move(displays);
}

void SimDesktop::setHiddenQuery(HiddenQuery query) {
    std::lock_guard lock(mutex_);
    isHidden_ = std::move(query);
}

void SimDesktop::setChangeListener(ChangeListener listener) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(listener);
}

void SimDesktop::notify(int pid, std::uint32_t number, Change change) {
    ChangeListener listener;
    {
        std::lock_guard lock(mutex_);
        // The listener is copied under the lock and called without it, so it may use the desktop
        // or replace itself. A call already under way can still reach a listener that has just
        // been replaced.
        listener = onChange_;
    }
    if (listener) listener(pid, number, change);
}

}  // namespace qvt::sim
