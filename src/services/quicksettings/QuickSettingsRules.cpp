/*
 * Holds the calculations that turn raw system readings into the values and texts of a snapshot.
 * The functions keep no state: what they need, including the earlier processor ticks, comes in as
 * arguments. Input that cannot be used mostly gives an absent value instead of a made-up number,
 * and the percentages computed here are clamped to 0 to 100 as the last step. The comparison at
 * the end rounds two snapshots the way the panels show them and decides whether a change is worth
 * reporting.
 */
#include "services/quicksettings/QuickSettingsRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace qvt {

namespace {

// Tried in this order; the first key with a numeric value wins, even if a later one is higher.
constexpr std::array<std::string_view, 5> kPreferredGraphicsKeys = {
    "Device Utilization %", "GPU Core Utilization", "GPU Utilization", "Renderer Utilization %",
    "Tiler Utilization %"};

// Values up to 1 are taken as fractions: 0.37 becomes 37 and 1 becomes 100, while 37 stays as it
// is.
double asPercentOfUnit(double value) {
    return value <= 1.0 ? value * 100.0 : value;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters, because std::tolower is undefined for negative
    // character values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Looks for the preferred keys first. Failing those, it takes the highest value whose key mentions
// "util" or "usage" but not "cpu".
std::optional<double> statisticsValue(const PlistValue::Dictionary& statistics) {
    for (std::string_view key : kPreferredGraphicsKeys) {
        auto it = statistics.find(std::string(key));
        if (it == statistics.end()) continue;
        if (auto number = it->second.asNumber()) return asPercentOfUnit(*number);
    }
    std::optional<double> best;
    for (const auto& [key, value] : statistics) {
        std::string name = lowered(key);
        bool isUsage = name.find("util") != std::string::npos || name.find("usage") != std::string::npos;
        if (!isUsage || name.find("cpu") != std::string::npos) continue;
        auto number = value.asNumber();
        if (!number) continue;
        double percent = asPercentOfUnit(*number);
        // Infinity and NaN are kept out, since either could settle in as the best value and never
        // be beaten.
        if (std::isfinite(percent) && (!best || percent > *best)) best = percent;
    }
    return best;
}

// Zero and negative minutes count as unknown and give no value.
std::optional<std::int64_t> positiveMinutes(const PlistValue::Dictionary& source, const char* key) {
    auto it = source.find(key);
    if (it == source.end()) return std::nullopt;
    auto minutes = it->second.asInteger();
    if (!minutes || *minutes < 1) return std::nullopt;
    return minutes;
}

// Finds the first run of at most 18 digits, a length that always fits a long long, so std::stoll
// cannot overflow. Longer runs are skipped whole, not cut short.
std::optional<long long> firstNumber(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        std::string digits = text.substr(i, end - i);
        if (digits.size() <= 18) return std::stoll(digits);
        i = end;
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t forwardDelta(std::uint64_t previous, std::uint64_t current) {
    // Without the check the unsigned subtraction would wrap to a huge number. From 100 to 150
    // gives 50; from 150 to 100 gives 0.
    return current >= previous ? current - previous : 0;
}

double clampPercent(double value) {
    // NaN is tested by itself because every comparison with it is false, so it would slip past the
    // range checks.
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 100.0);
}

float scalarFromPercent(double percent) {
    return static_cast<float>(clampPercent(percent) / 100.0);
}

std::optional<std::string> nightShiftStatusText(const std::optional<NightShiftStatus>& status) {
    if (!status || !status->active) return std::nullopt;
    const NightShiftStatus& s = *status;
    bool allZero = s.startHour == 0 && s.startMinute == 0 && s.endHour == 0 && s.endMinute == 0;
    // An end time out of range, or a schedule that is all zeros, is not worth showing, so the text
    // is just "On". An end of 6:05 gives "Until 06:05".
    if (s.endHour > 23 || s.endMinute > 59 || allZero) return "On";
    char text[32];
    std::snprintf(text, sizeof text, "Until %02d:%02d", s.endHour, s.endMinute);
    return std::string(text);
}

// With useDigits the first number decides: 0 is off, anything else on. Without a usable number the
// words are searched, in lower case.
std::optional<bool> parseFirewallOutput(const std::optional<std::string>& output, bool useDigits) {
    if (!output) return std::nullopt;
    std::string text = lowered(*output);
    if (useDigits) {
        if (auto number = firstNumber(text)) return *number != 0;
    }
    auto has = [&text](std::string_view marker) { return text.find(marker) != std::string::npos; };
    // The words for off are checked first, so a text containing both kinds reads as off.
    if (has("disabled") || has(" is off")) return false;
    if (has("enabled") || has(" is on")) return true;
    return std::nullopt;
}

// The first internal battery decides. If its capacities are missing or unusable the reading is
// empty, and later sources are not tried.
BatteryReading readBattery(const std::vector<PlistValue::Dictionary>& sources) {
    for (const auto& source : sources) {
        auto type = source.find("Type");
        if (type == source.end() || !type->second.asString() || *type->second.asString() != "InternalBattery")
            continue;
        auto current = source.find("Current Capacity");
        auto maximum = source.find("Max Capacity");
        if (current == source.end() || maximum == source.end()) return {};
        auto now = current->second.asInteger();
        auto full = maximum->second.asInteger();
        if (!now || !full || *full < 1) return {};
        BatteryReading reading;
        // A charge of 45 out of 60 gives 75.
        reading.percent = clampPercent(static_cast<double>(*now) / static_cast<double>(*full) * 100.0);
        if (auto charging = source.find("Is Charging"); charging != source.end())
            reading.isCharging = charging->second.asBool();
        // An unknown charging state is treated as not charging, so the time to empty is looked up.
        reading.timeRemainingMinutes = reading.isCharging.value_or(false)
                                           ? positiveMinutes(source, "Time to Full Charge")
                                           : positiveMinutes(source, "Time to Empty");
        return reading;
    }
    return {};
}

// With several graphics services the busiest one is reported. Clamping comes last, after the
// comparison.
std::optional<double> graphicsUsage(const std::vector<PlistValue::Dictionary>& statistics) {
    std::optional<double> best;
    for (const auto& service : statistics) {
        auto value = statisticsValue(service);
        if (value && (!best || *value > *best)) best = value;
    }
    if (!best) return std::nullopt;
    return clampPercent(*best);
}

// Everything except idle counts as busy. Deltas of 30 user, 10 system, 60 idle and 0 nice give 40
// percent.
std::optional<double> cpuUsage(const CPULoadTicks& previous, const CPULoadTicks& current) {
    std::uint64_t user = forwardDelta(previous.user, current.user);
    std::uint64_t system = forwardDelta(previous.system, current.system);
    std::uint64_t idle = forwardDelta(previous.idle, current.idle);
    std::uint64_t nice = forwardDelta(previous.nice, current.nice);
    double total = static_cast<double>(user) + static_cast<double>(system) + static_cast<double>(idle) +
                   static_cast<double>(nice);
    // No ticks between the samples means no answer, which also avoids dividing by zero.
    if (total <= 0) return std::nullopt;
    return clampPercent((total - static_cast<double>(idle)) / total * 100.0);
}

std::string osVersionText(const OperatingSystemVersion& version) {
    std::string text = "macOS " + std::to_string(version.major) + "." + std::to_string(version.minor);
    if (version.patch >= 1) text += "." + std::to_string(version.patch);
    return text;
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text->begin(), text->end(), isSpace);
    auto end = std::find_if_not(text->rbegin(), text->rend(), isSpace).base();
    // For blank text the forward search stops at the end and the backward one at the start, so
    // begin passes end and nothing is returned.
    if (begin >= end) return std::nullopt;
    return std::string(begin, end);
}

// Prefers the space available for important usage over the plain figure. A total of 500 with 200
// available gives 60 percent.
std::optional<double> storageUsage(const VolumeCapacities& capacities) {
    if (!capacities.total || *capacities.total < 1) return std::nullopt;
    std::optional<std::int64_t> available =
        capacities.availableForImportantUsage ? capacities.availableForImportantUsage : capacities.available;
    if (!available) return std::nullopt;
    // More space available than the total counts as nothing used.
    double used =
        std::max<double>(static_cast<double>(*capacities.total) - static_cast<double>(*available), 0);
    return clampPercent(used / static_cast<double>(*capacities.total) * 100.0);
}

namespace {

std::optional<double> wholeNumber(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return std::round(*value);
}

// A rate as the panels word it: the unit's index and the value in that unit, whole from 10 up and
// in bytes, else to one decimal.
std::optional<std::pair<int, double>> shownRate(const std::optional<double>& bps) {
    if (!bps) return std::nullopt;
    double value = *bps;
    int unit = 0;
    // The unit stops at index 3, however large the rate. A rate of 1250000 becomes unit 2 and 1.3,
    // and 1260000 gives the same pair, so moving between them is no visible change.
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    double shown = value >= 10 || unit == 0 ? std::round(value) : std::round(value * 10) / 10;
    return std::pair{unit, shown};
}

// Rounds the readings to whole numbers and clears the rates, which shownRate() compares
// separately. Fields not touched here are compared exactly.
QuickSettingsSnapshot asShown(QuickSettingsSnapshot s) {
    for (auto* reading :
         {&s.volume, &s.brightness, &s.batteryPercent, &s.cpuUsagePercent, &s.memoryUsagePercent,
          &s.gpuUsagePercent, &s.storageUsagePercent, &s.displayRefreshRate}) {
        *reading = wholeNumber(*reading);
    }
    s.networkDownloadBps.reset();
    s.networkUploadBps.reset();
    return s;
}

}  // namespace

bool showsTheSame(const QuickSettingsSnapshot& a, const QuickSettingsSnapshot& b) {
    return shownRate(a.networkDownloadBps) == shownRate(b.networkDownloadBps) &&
           shownRate(a.networkUploadBps) == shownRate(b.networkUploadBps) && asShown(a) == asShown(b);
}

}  // namespace qvt
