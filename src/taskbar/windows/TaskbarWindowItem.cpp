/*
 * Converts window items to JSON; a snapshot becomes a bare array of item objects in the snapshot's
 * order.
 */
#include "taskbar/windows/TaskbarWindowItem.h"

namespace qvt {

JSONValue taskbarWindowItemPayload(const TaskbarWindowItem& item) {
    // An absent display is written as null, so the key is present in every item. JSON numbers are
    // doubles, which hold any 32-bit display number exactly.
    JSONValue displayId =
        item.displayId ? JSONValue(static_cast<double>(*item.displayId)) : JSONValue(nullptr);
    return JSONValue::Object{{"id", static_cast<double>(item.windowId)},
                             {"bundleId", item.bundleIdentifier},
                             {"name", item.name},
                             {"path", item.path},
                             {"icon", item.iconBase64},
                             {"title", item.title},
                             {"isMinimized", item.isMinimized},
                             {"isActive", item.isActive},
                             {"displayId", std::move(displayId)}};
}

JSONValue taskbarWindowListPayload(const TaskbarWindowSnapshot& snapshot) {
    JSONValue::Array windows;
    // An empty snapshot gives an empty array, not null.
    windows.reserve(snapshot.windows.size());
    for (const auto& item : snapshot.windows) windows.push_back(taskbarWindowItemPayload(item));
    return windows;
}

}  // namespace qvt
