// TaskbarWindowItem and TaskbarWindowSnapshot: the taskbar's window buttons, as the window list
// hands them to the application controller.
//
//   JSONValue json = taskbarWindowItemPayload(item);   // {"id": 103, "bundleId": ..., "displayId": null}
//
// Plain values; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"

namespace qvt {

struct TaskbarWindowItem {
    std::int64_t windowId = 0;  // the window server's window number
    std::string bundleIdentifier;
    std::string name;  // the owning application's display name
    std::string path;  // the owning application's bundle
    std::string iconBase64;
    std::string title;  // the window's title, else the application's name
    bool isMinimized = false;
    bool isActive = false;
    std::optional<std::uint32_t> displayId;

    bool operator==(const TaskbarWindowItem&) const = default;
};

struct TaskbarWindowSnapshot {
    std::vector<TaskbarWindowItem> windows;

    bool operator==(const TaskbarWindowSnapshot&) const = default;
};

// The item as the web application reads it: "id", "bundleId", "name", "path", "icon", "title",
// "isMinimized", "isActive" and "displayId" (null when the window is on no display).
JSONValue taskbarWindowItemPayload(const TaskbarWindowItem& item);
JSONValue taskbarWindowListPayload(const TaskbarWindowSnapshot& snapshot);

}  // namespace qvt
