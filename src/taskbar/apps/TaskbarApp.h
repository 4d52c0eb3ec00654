// TaskbarApp and TaskbarAppSnapshot: one application as the taskbar, the start menu and the search
// panel show it, and the taskbar's applications, pinned and running.
//
//   JSONValue::Object json = taskbarAppPayload(app);   // {"bundleId", "name", "path", "icon"}
//
// Plain values; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"

namespace qvt {

struct TaskbarApp {
    std::string bundleIdentifier;
    std::string name;
    std::string path;
    std::string iconBase64;

    bool operator==(const TaskbarApp&) const = default;
};

struct TaskbarAppSnapshot {
    // The pins that resolved, in pin order.
    std::vector<TaskbarApp> pinned;
    // The running regular applications, by name.
    std::vector<TaskbarApp> running;
    std::optional<std::string> activeBundleId;

    bool operator==(const TaskbarAppSnapshot&) const = default;
};

// The application as the web application reads it: "bundleId", "name", "path" and "icon".
JSONValue::Object taskbarAppPayload(const TaskbarApp& app);
JSONValue::Array taskbarAppListPayload(const std::vector<TaskbarApp>& apps);

}  // namespace qvt
