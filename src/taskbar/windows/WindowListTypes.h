// The window list's working values: rows of the window server, Accessibility descriptors of an
// application's windows, and the lookup tables every build fills for the window actions.
// Plain values; no thread affinity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "taskbar/windows/TaskbarWindowItem.h"

namespace qvt {

// Window numbers are unsigned 32-bit on the platform; anything else names no window.
inline bool isValidWindowNumber(std::int64_t number) {
    return number >= 1 && number <= 4294967295LL;
}

struct AppInfo {
    std::string bundleIdentifier;
    std::string name;
    std::string path;
    std::string iconBase64;
};

struct WindowServerWindow {
    std::optional<std::int64_t> windowId;
    std::optional<int> ownerPID;
    std::optional<std::string> title;  // trimmed; absent when empty
    std::optional<Rect> bounds;
    std::int64_t layer = 0;
    bool isOnScreen = false;
    double alpha = 1.0;
};

struct AXWindowDescriptor {
    std::optional<std::int64_t> windowNumber;
    std::optional<std::string> title;
    std::optional<std::string> subrole;
    std::optional<Size> size;
};

struct WindowBoundsKey {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    auto operator<=>(const WindowBoundsKey&) const = default;
};

struct WindowHandle {
    AXElement window;
    int pid = 0;
};

// What a build saw of one window-server window, for the window actions to find it again.
struct WindowLookupEntry {
    std::int64_t windowId = 0;
    int pid = 0;
    std::optional<Rect> bounds;
    std::optional<std::string> title;
    bool isOnScreen = false;
};

// The lookup tables by window ID (process, bounds, title, on-screen state), kept as one table
// sorted by window ID, since every window the build records has a process and an on-screen state
// and may have bounds and a title.
class WindowLookupTables {
public:
    WindowLookupTables() = default;
    // The entries must be sorted by window ID, one per ID.
    explicit WindowLookupTables(std::vector<WindowLookupEntry> entries) : entries_(std::move(entries)) {}

    std::optional<int> pidByWindowId(std::int64_t windowId) const {
        auto* entry = find(windowId);
        return entry ? std::optional<int>(entry->pid) : std::nullopt;
    }
    std::optional<Rect> boundsByWindowId(std::int64_t windowId) const {
        auto* entry = find(windowId);
        return entry ? entry->bounds : std::nullopt;
    }
    std::optional<std::string> titleByWindowId(std::int64_t windowId) const {
        auto* entry = find(windowId);
        return entry ? entry->title : std::nullopt;
    }
    std::optional<bool> isOnScreenByWindowId(std::int64_t windowId) const {
        auto* entry = find(windowId);
        return entry ? std::optional<bool>(entry->isOnScreen) : std::nullopt;
    }
    bool contains(std::int64_t windowId) const { return find(windowId) != nullptr; }
    std::size_t size() const { return entries_.size(); }

    const WindowLookupEntry* find(std::int64_t windowId) const {
        auto it =
            std::lower_bound(entries_.begin(), entries_.end(), windowId,
                             [](const WindowLookupEntry& e, std::int64_t id) { return e.windowId < id; });
        return it != entries_.end() && it->windowId == windowId ? &*it : nullptr;
    }

private:
    std::vector<WindowLookupEntry> entries_;
};

struct WindowListBuild {
    std::vector<TaskbarWindowItem> windows;
    WindowLookupTables tables;
    std::optional<std::int64_t> activeWindowId;
};

}  // namespace qvt
