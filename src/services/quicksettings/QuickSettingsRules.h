// QuickSettingsRules: the pure rules that turn raw platform readings into quick-settings values.
// Plain functions; no thread affinity (the provider calls them on the main queue).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostStatistics.h"
#include "platform/PlistValue.h"
#include "platform/SystemControls.h"
#include "services/quicksettings/QuickSettingsSnapshot.h"

namespace qvt {

// How far a counter moved forward since `previous`; a counter that went backwards (a wrap or a
// reset) moved 0.
std::uint64_t forwardDelta(std::uint64_t previous, std::uint64_t current);

// A percentage clamped to 0...100; a negative or not-a-number value counts as 0.
double clampPercent(double value);
// A level in percent as the 0...1 scalar the hardware takes.
float scalarFromPercent(double percent);

// "On", "Until HH:MM" or nothing, from the Night Shift status.
std::optional<std::string> nightShiftStatusText(const std::optional<NightShiftStatus>& status);

// One firewall tool output read as a flag. `useDigits`: the first run of decimal digits decides.
std::optional<bool> parseFirewallOutput(const std::optional<std::string>& output, bool useDigits);

struct BatteryReading {
    std::optional<double> percent;
    std::optional<bool> isCharging;
    std::optional<std::int64_t> timeRemainingMinutes;
};
// The first "InternalBattery" among the descriptions; all absent without one.
BatteryReading readBattery(const std::vector<PlistValue::Dictionary>& sources);

// The greatest utilisation in the accelerators' statistics, clamped to 0...100.
std::optional<double> graphicsUsage(const std::vector<PlistValue::Dictionary>& statistics);

// Processor use between two tick readings; nothing when no tick passed.
std::optional<double> cpuUsage(const CPULoadTicks& previous, const CPULoadTicks& current);

// "macOS 15.2" or "macOS 15.2.1".
std::string osVersionText(const OperatingSystemVersion& version);

// The text trimmed of white space and line ends; nothing when that leaves it empty.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);

// The start-up volume's used share.
std::optional<double> storageUsage(const VolumeCapacities& capacities);

// Whether two snapshots look the same to a person: equal except for readings that differ below
// what the panels show of them (whole percent and hertz; a rate's three significant figures in
// B/s, KB/s, MB/s or GB/s). Monitoring reports a reading only when it would look different.
bool showsTheSame(const QuickSettingsSnapshot& a, const QuickSettingsSnapshot& b);

}  // namespace qvt
