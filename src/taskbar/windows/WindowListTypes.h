// The window list's working values: rows of the window server, Accessibility descriptors of an
// application's windows, and the lookup tables every build fills for the window actions.
// Plain values; no thread affinity.
#pragma once

#include <cstdint>
#include <map>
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

struct WindowLookupTables {
    std::map<std::int64_t, int> pidByWindowId;
    std::map<std::int64_t, Rect> boundsByWindowId;
    std::map<std::int64_t, std::string> titleByWindowId;
    std::map<std::int64_t, bool> isOnScreenByWindowId;
};

struct WindowListBuild {
    std::vector<TaskbarWindowItem> windows;
    WindowLookupTables tables;
    std::optional<std::int64_t> activeWindowId;
};

}  // namespace qvt
