/*
 * Every method holds the one mutex for its whole body and returns copies, so no pointer or
 * iterator into the tables or the handle map leaves the lock. Handles live apart from the tables:
 * replacing the tables prunes them, while clearing the tables leaves them cached.
 */
#include "taskbar/windows/WindowLookup.h"

#include <utility>

namespace qvt {

void WindowLookup::replaceTables(WindowLookupTables tables) {
    std::lock_guard lock(mutex_);
    // Must come before the swap, while the parameter still holds the new tables. With handles for
    // 5 and 9 and new tables holding just 9, the handle for 5 is dropped.
    std::erase_if(handles_, [&](const auto& cached) { return !tables.contains(cached.first); });
    // The parameter outlives the lock guard, so the old tables are freed after the mutex is
    // released.
    std::swap(tables_, tables);
}

void WindowLookup::clearTables() {
    std::lock_guard lock(mutex_);
    tables_ = {};
}

std::optional<WindowLookupEntry> WindowLookup::entry(std::int64_t windowId) const {
    std::lock_guard lock(mutex_);
    const WindowLookupEntry* found = tables_.find(windowId);
    return found ? std::optional<WindowLookupEntry>(*found) : std::nullopt;
}

std::optional<int> WindowLookup::pidByWindowId(std::int64_t windowId) const {
    std::lock_guard lock(mutex_);
    return tables_.pidByWindowId(windowId);
}

std::optional<Rect> WindowLookup::boundsByWindowId(std::int64_t windowId) const {
    std::lock_guard lock(mutex_);
    return tables_.boundsByWindowId(windowId);
}

std::optional<bool> WindowLookup::isOnScreenByWindowId(std::int64_t windowId) const {
    std::lock_guard lock(mutex_);
    return tables_.isOnScreenByWindowId(windowId);
}

std::optional<WindowHandle> WindowLookup::cachedHandle(std::int64_t windowId) const {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(windowId);
    return it != handles_.end() ? std::optional<WindowHandle>(it->second) : std::nullopt;
}

void WindowLookup::cacheHandle(std::int64_t windowId, const WindowHandle& handle) {
    std::lock_guard lock(mutex_);
    handles_[windowId] = handle;
}

void WindowLookup::forgetHandle(std::int64_t windowId) {
    std::lock_guard lock(mutex_);
    handles_.erase(windowId);
}

std::size_t WindowLookup::cachedHandleCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

}  // namespace qvt
