/*
 * Converts permission kinds to their raw strings and back, with the switch as the single source of
 * both directions.
 */
#include "foundation/permissions/PermissionKind.h"

namespace qvt {

std::string_view rawValue(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::accessibility: return "accessibility";
        case PermissionKind::inputMonitoring: return "inputMonitoring";
        case PermissionKind::screenRecording: return "screenRecording";
        case PermissionKind::calendar: return "calendar";
        case PermissionKind::automation: return "automation";
        case PermissionKind::fullDiskAccess: return "fullDiskAccess";
    }
    return "";
}

std::optional<PermissionKind> permissionKindFromRawValue(std::string_view text) {
    // Searching through rawValue keeps parsing in step with it, but a new kind is found only once
    // it is also in kAllPermissionKinds.
    for (auto kind : kAllPermissionKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

}  // namespace qvt
