// WindowLookup: what the window list last saw of each window (process, bounds, title, on-screen
// state) and the Accessibility elements the window actions found for them, shared by the list,
// which replaces the tables after every build, and the actions, which read them to find a window
// again.
//
//   lookup.replaceTables(std::move(build.tables));         // main queue, after a build
//   auto pid = lookup.pidByWindowId(4711);                  // window-action queue
//
// Elements of windows that are no longer in the tables are dropped with the old tables, so the
// cache cannot grow over a long session. Thread affinity: any thread; one lock guards both.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "taskbar/windows/WindowListTypes.h"

namespace qvt {

class WindowLookup {
public:
    void replaceTables(WindowLookupTables tables);
    void clearTables();

    std::optional<WindowLookupEntry> entry(std::int64_t windowId) const;
    std::optional<int> pidByWindowId(std::int64_t windowId) const;
    std::optional<Rect> boundsByWindowId(std::int64_t windowId) const;
    std::optional<bool> isOnScreenByWindowId(std::int64_t windowId) const;

    std::optional<WindowHandle> cachedHandle(std::int64_t windowId) const;
    void cacheHandle(std::int64_t windowId, const WindowHandle& handle);
    void forgetHandle(std::int64_t windowId);
    std::size_t cachedHandleCount() const;

private:
    mutable std::mutex mutex_;
    WindowLookupTables tables_;
    std::map<std::int64_t, WindowHandle> handles_;
};

}  // namespace qvt
