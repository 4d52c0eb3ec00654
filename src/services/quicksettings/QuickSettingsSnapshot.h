// QuickSettingsSnapshot: one reading of the state the quick-settings flyout and the settings panel
// show. Every field is optional: a reading the machine could not make is absent, never a failure.
// Two snapshots are equal when every field is equal (numbers exactly, absent only to absent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvt {

struct QuickSettingsSnapshot {
    std::optional<bool> wifiOn;
    std::optional<std::string> wifiSSID;
    std::optional<bool> bluetoothOn;
    std::optional<bool> focusActive;
    std::optional<double> volume;
    std::optional<double> brightness;
    std::optional<bool> nightShiftActive;
    std::optional<std::string> nightShiftStatusText;
    std::optional<double> batteryPercent;
    std::optional<bool> batteryIsCharging;
    std::optional<std::int64_t> batteryTimeRemainingMinutes;
    std::optional<double> cpuUsagePercent;
    std::optional<double> memoryUsagePercent;
    std::optional<double> gpuUsagePercent;
    std::optional<std::string> gpuName;
    std::optional<std::string> deviceName;
    std::optional<std::string> cpuName;
    std::optional<std::string> osVersion;
    std::optional<double> storageUsagePercent;
    std::optional<double> networkDownloadBps;
    std::optional<double> networkUploadBps;
    std::optional<std::string> displayName;
    std::optional<std::int64_t> displayWidth;
    std::optional<std::int64_t> displayHeight;
    std::optional<double> displayRefreshRate;
    std::optional<bool> firewallEnabled;
    std::optional<bool> firewallStealthEnabled;

    bool operator==(const QuickSettingsSnapshot&) const = default;
};

}  // namespace qvt
