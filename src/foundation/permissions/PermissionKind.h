// PermissionKind: the six privacy permissions the system needs, in their fixed order.
//
//   auto kind = permissionKindFromRawValue("screenRecording");   // PermissionKind::screenRecording
//   std::string_view raw = rawValue(PermissionKind::fullDiskAccess);   // "fullDiskAccess"
//
// The raw value names the permission on the bridge. Raw values match exactly, case included.
// A plain value; no thread affinity.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qvt {

enum class PermissionKind {
    accessibility,    // a trusted Accessibility client: window lists and actions, notifications
    inputMonitoring,  // listening to input events: trackpad middle click
    screenRecording,  // screen capture: window thumbnails
    calendar,         // reading calendar events
    automation,       // Apple events to the music players
    fullDiskAccess,   // reading Notification Center's database
};

inline constexpr std::size_t kPermissionKindCount = 6;

// Every kind, in order; statuses are also computed in this order.
inline constexpr std::array<PermissionKind, kPermissionKindCount> kAllPermissionKinds = {
    PermissionKind::accessibility, PermissionKind::inputMonitoring, PermissionKind::screenRecording,
    PermissionKind::calendar,      PermissionKind::automation,      PermissionKind::fullDiskAccess,
};

std::string_view rawValue(PermissionKind kind);

// The kind whose raw value is exactly `text`, or nothing.
std::optional<PermissionKind> permissionKindFromRawValue(std::string_view text);

}  // namespace qvt
