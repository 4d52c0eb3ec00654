/*
 * Converts statuses to their raw strings and back; PermissionCenter stores the Automation result
 * in this form.
 */
#include "foundation/permissions/PermissionStatus.h"

namespace qvt {

std::string_view rawValue(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::granted: return "granted";
        case PermissionStatus::denied: return "denied";
        case PermissionStatus::notDetermined: return "notDetermined";
        case PermissionStatus::restricted: return "restricted";
        case PermissionStatus::unsupported: return "unsupported";
    }
    return "";
}

std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text) {
    for (auto status : kAllPermissionStatuses) {
        if (rawValue(status) == text) return status;
    }
    // Unknown text gives nothing rather than a default, leaving the fallback to the caller;
    // storedAutomationStatus picks notDetermined.
    return std::nullopt;
}

}  // namespace qvt
