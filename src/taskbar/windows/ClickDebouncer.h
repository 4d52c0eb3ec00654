// ClickDebouncer: ignores a second click on the same window button within 0.3 s.
//
//   ClickDebouncer debouncer;
//   if (debouncer.checkAndSet(windowId, runtime.monotonicNow())) return;   // debounced
//
// Times are readings of a monotonic clock, so a change of the wall clock can neither stretch nor
// cut a debounce. The table is trimmed of expired entries once it holds 65 windows.
// Thread affinity: any thread; a lock of its own guards the table.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace qvt {

class ClickDebouncer {
public:
    static constexpr double interval = 0.3;
    static constexpr std::size_t trimThreshold = 65;

    // True when the click is debounced; otherwise it starts the window's debounce and answers false.
    bool checkAndSet(std::int64_t windowId, double now) {
        std::lock_guard lock(mutex_);
        auto it = untilByWindowId_.find(windowId);
        if (it != untilByWindowId_.end() && it->second > now) return true;
        untilByWindowId_[windowId] = now + interval;
        if (untilByWindowId_.size() >= trimThreshold)
            std::erase_if(untilByWindowId_, [now](const auto& entry) { return entry.second <= now; });
        return false;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return untilByWindowId_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, double> untilByWindowId_;
};

}  // namespace qvt
