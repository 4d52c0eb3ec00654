// PermissionStatus: where a privacy permission stands, in five words.
//
//   auto status = permissionStatusFromRawValue("granted");   // PermissionStatus::granted
//   std::string_view raw = rawValue(PermissionStatus::notDetermined);   // "notDetermined"
//
// The raw value is the status on the bridge and in the user defaults. Raw values match exactly,
// case included. A plain value; no thread affinity.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qvt {

enum class PermissionStatus { granted, denied, notDetermined, restricted, unsupported };

inline constexpr std::array<PermissionStatus, 5> kAllPermissionStatuses = {
    PermissionStatus::granted,    PermissionStatus::denied,      PermissionStatus::notDetermined,
    PermissionStatus::restricted, PermissionStatus::unsupported,
};

std::string_view rawValue(PermissionStatus status);

// The status whose raw value is exactly `text`, or nothing.
std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text);

}  // namespace qvt
