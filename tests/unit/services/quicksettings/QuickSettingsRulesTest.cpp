/*
 * Checks the pure rules behind the quick settings: how raw system readings become percentages,
 * texts, flags and rates, and when two snapshots look alike on screen. Most tests are tables whose
 * rows give an input and the expected result, and the row's name is printed when it fails. No
 * simulated Mac is needed, since the inputs are passed directly. The network meter is the
 * exception among the rules in keeping state, so its rows form one sequence in time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/quicksettings/NetworkRateMeter.h"
#include "services/quicksettings/QuickSettingsRules.h"

namespace qvt {
namespace {

// The text names the end of the schedule, so the last two numbers of the status matter most. An
// end hour of 24 or minute of 60 is just past the valid range and falls back to "On", as does an
// all-zero schedule, although 00:00 is itself a valid time. Inactive and unreadable both give no
// text.
TEST(QuickSettingsRules, NightShiftTextFollowsTheSchedule) {
    struct Case {
        const char* name;
        std::optional<NightShiftStatus> status;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"scheduled", NightShiftStatus{true, true, 22, 0, 7, 0}, "Until 07:00"},
        {"minutes padded", NightShiftStatus{true, true, 21, 5, 6, 5}, "Until 06:05"},
        {"no schedule", NightShiftStatus{true, true, 0, 0, 0, 0}, "On"},
        {"end hour out of range", NightShiftStatus{true, true, 22, 0, 24, 0}, "On"},
        {"end minute out of range", NightShiftStatus{true, true, 22, 0, 7, 60}, "On"},
        {"inactive", NightShiftStatus{false, true, 22, 0, 7, 0}, std::nullopt},
        {"unreadable", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nightShiftStatusText(c.status), c.expected) << c.name;
}

// With digits allowed, a number decides before any word: 0 is off, and 1 or 2 is on. Without one
// the words decide, and "disabled" is looked for first, so a text holding both words reads as off.
// Stealth output is read by words alone, so the 1 in "Stealth mode 1 is off" cannot turn it on.
// Case does not matter, and unknown text stays absent instead of counting as off.
TEST(QuickSettingsRules, FirewallOutputsAreReadByNumberThenByWords) {
    struct Case {
        const char* name;
        std::optional<std::string> output;
        bool useDigits;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"number one wins over words", "Firewall is disabled. (State = 1)", true, true},
        {"number zero wins over words", "Firewall is enabled. (State = 0)", true, false},
        {"number two is on", "State = 2", true, true},
        {"disabled tested before enabled", "Firewall is disabled (was enabled)", true, false},
        {"is off", "Stealth mode is off", false, false},
        {"is on", "Stealth mode is ON", false, true},
        {"digits ignored for stealth", "Stealth mode 1 is off", false, false},
        {"no marker", "Stealth mode unknown", false, std::nullopt},
        {"no output", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFirewallOutput(c.output, c.useDigits), c.expected) << c.name;
}

// Builds an internal battery at 41 of 50, which is 82 percent, and lets a case add or replace
// entries.
PlistValue::Dictionary battery(PlistValue::Dictionary extra) {
    PlistValue::Dictionary d{{"Type", PlistValue("InternalBattery")},
                             {"Current Capacity", PlistValue(41)},
                             {"Max Capacity", PlistValue(50)}};
    // Assignment through the index replaces an existing key, which insert would not do. The cases
    // that override a capacity rely on that.
    for (auto& [k, v] : extra) d[k] = v;
    return d;
}

// The percentage is current over maximum capacity, capped at 100: 60 of 50 would be 120. A maximum
// of 0 or a capacity stored as text gives no percentage. The remaining minutes come from the time
// to full only when charging is known to be true, otherwise from the time to empty, and values of
// 0 or -1 mean unknown.
TEST(QuickSettingsRules, BatteryReadingsComeFromTheInternalBatteryOnly) {
    struct Case {
        const char* name;
        std::vector<PlistValue::Dictionary> sources;
        std::optional<double> percent;
        std::optional<bool> charging;
        std::optional<std::int64_t> minutes;
    };
    const Case cases[] = {
        {"no battery (desktop Mac)", {}, std::nullopt, std::nullopt, std::nullopt},
        {"a UPS only",
         {{{"Type", PlistValue("UPS")}, {"Current Capacity", PlistValue(5)}}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"discharging",
         {battery({{"Is Charging", PlistValue(false)}, {"Time to Empty", PlistValue(95)}})},
         82.0,
         false,
         95},
        {"charging uses time to full",
         {battery({{"Is Charging", PlistValue(true)},
                   {"Time to Full Charge", PlistValue(30)},
                   {"Time to Empty", PlistValue(95)}})},
         82.0,
         true,
         30},
        {"charging state absent uses time to empty",
         {battery({{"Time to Empty", PlistValue(12)}})},
         82.0,
         std::nullopt,
         12},
        {"minus one minutes",
         {battery({{"Time to Empty", PlistValue(-1)}})},
         82.0,
         std::nullopt,
         std::nullopt},
        {"zero minutes", {battery({{"Time to Empty", PlistValue(0)}})}, 82.0, std::nullopt, std::nullopt},
        {"maximum zero",
         {battery({{"Max Capacity", PlistValue(0)}})},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"capacity not an integer",
         {battery({{"Current Capacity", PlistValue("41")}})},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"over full is clamped",
         {battery({{"Current Capacity", PlistValue(60)}})},
         100.0,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        BatteryReading r = readBattery(c.sources);
        EXPECT_EQ(r.percent, c.percent) << c.name;
        EXPECT_EQ(r.isCharging, c.charging) << c.name;
        EXPECT_EQ(r.timeRemainingMinutes, c.minutes) << c.name;
    }
}

// Named keys have a fixed priority, so "Device Utilization %" with 12 beats "GPU Utilization" with
// 30 in the same service. Only without a named key are others that mention use considered,
// whatever their case, and there the greatest wins; processor keys are skipped, or 90 would hide
// the 5. Between services the greatest counts: 20 and 180 give 180, cut to 100.
TEST(QuickSettingsRules, GraphicsUsagePrefersTheNamedKeysAndScalesFractions) {
    using D = PlistValue::Dictionary;
    struct Case {
        const char* name;
        std::vector<D> services;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"preferred key in order",
         {D{{"GPU Utilization", PlistValue(30)}, {"Device Utilization %", PlistValue(12)}}},
         12.0},
        {"fraction scaled", {D{{"GPU Core Utilization", PlistValue(0.25)}}}, 25.0},
        {"fallback takes the greatest usage",
         {D{{"Foo util", PlistValue(40)}, {"bar Usage", PlistValue(55)}}},
         55.0},
        {"processor keys skipped",
         {D{{"CPU Utilization", PlistValue(90)}, {"gpu usage", PlistValue(5)}}},
         5.0},
        {"no usable key", {D{{"temperature", PlistValue(70)}}}, std::nullopt},
        {"greatest over services, clamped",
         {D{{"GPU Utilization", PlistValue(20)}}, D{{"GPU Utilization", PlistValue(180)}}},
         100.0},
    };
    for (const auto& c : cases) EXPECT_EQ(graphicsUsage(c.services), c.expected) << c.name;
}

TEST(QuickSettingsRules, ProcessorUseIsTheShareOfNonIdleTicks) {
    // The third counter is idle time. The gains are 50, 50 and 100, so 100 of 200 ticks were busy,
    // which is 50 percent.
    EXPECT_EQ(cpuUsage({100, 100, 800, 0}, {150, 150, 900, 0}), 50.0);
    // No ticks passed, so there is nothing to divide by and the result is absent, not 0.
    EXPECT_EQ(cpuUsage({100, 100, 800, 0}, {100, 100, 800, 0}), std::nullopt);
    // A counter that went backwards counts as no ticks.
    EXPECT_EQ(cpuUsage({100, 100, 800, 50}, {200, 100, 800, 10}), 100.0);
}

// Not-a-number compares false with both bounds, so an ordinary clamp would let it through. It
// needs a rule of its own, and both functions turn it into 0.
TEST(QuickSettingsRules, PercentagesClampAndTreatNotANumberAsZero) {
    EXPECT_EQ(clampPercent(150), 100);
    EXPECT_EQ(clampPercent(-5), 0);
    EXPECT_EQ(clampPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_FLOAT_EQ(scalarFromPercent(42), 0.42f);
    EXPECT_EQ(scalarFromPercent(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

TEST(QuickSettingsRules, NamesVersionsAndStorage) {
    EXPECT_EQ(osVersionText({15, 2, 0}), "macOS 15.2");
    // The last part of the version appears only when it is not 0, so 15.2.0 is written as 15.2.
    EXPECT_EQ(osVersionText({15, 2, 1}), "macOS 15.2.1");
    EXPECT_EQ(trimmedNonEmpty(std::string(" \n Apple M3\t\n")), "Apple M3");
    EXPECT_EQ(trimmedNonEmpty(std::string(" \n ")), std::nullopt);
    // The first number is the total and the second is free space, so 250 free of 1000 is 75
    // percent used. If the second is absent the third takes its place: 100 free gives 90.
    EXPECT_EQ(storageUsage({1000, 250, 100}), 75.0);
    EXPECT_EQ(storageUsage({1000, std::nullopt, 100}), 90.0);
    EXPECT_EQ(storageUsage({1000, std::nullopt, std::nullopt}), std::nullopt);
    // A total of 0 cannot be divided by, so the usage is absent.
    EXPECT_EQ(storageUsage({0, 1, 1}), std::nullopt);
    // More free space than the total would give -100 percent, which is raised to 0.
    EXPECT_EQ(storageUsage({1000, 2000, 0}), 0.0);
}

TEST(QuickSettingsRules, NetworkRatesArePerInterfaceAndNeverNegative) {
    using C = std::vector<InterfaceCounters>;
    struct Step {
        const char* name;
        C counters;
        double at;
        std::optional<double> download;
        std::optional<double> upload;
    };
    // Each row is measured against the row before it, so neither the order nor a single value can
    // change alone. In the second row en0 gains 2000 and 400 bytes in 2 seconds, giving 1000 and
    // 200. In the wrapped row en0 falls from 5000 to 100 and adds no download, while utun3 gains
    // 2000, again 1000 per second. A new interface only sets its baseline; otherwise its 900000000
    // bytes would appear as a huge burst.
    const Step steps[] = {
        {"first sample has no rate", C{{"en0", 1000, 500}, {"lo0", 10, 10}}, 0, std::nullopt, std::nullopt},
        {"plain rate, loopback left out", C{{"en0", 3000, 900}, {"lo0", 99999, 99999}}, 2, 1000.0, 200.0},
        {"a new interface adds nothing at once", C{{"en0", 5000, 1300}, {"utun3", 900000000, 5}}, 4, 1000.0,
         200.0},
        {"a wrapped counter contributes 0, the others still count",
         C{{"en0", 100, 1700}, {"utun3", 900002000, 5}}, 6, 1000.0, 200.0},
        {"a vanished interface takes nothing away", C{{"utun3", 900004000, 405}}, 8, 1000.0, 200.0},
        {"no time passed", C{{"utun3", 900006000, 405}}, 8, std::nullopt, std::nullopt},
    };
    // One meter serves all rows, because it holds the previous counters and time.
    NetworkRateMeter meter;
    for (const auto& step : steps) {
        auto rates = meter.sample(step.counters, step.at);
        // The meter gives both rates or neither, so absent rates are turned into an absent value
        // for each direction before comparing.
        EXPECT_EQ(rates ? std::optional(rates->downloadBps) : std::nullopt, step.download) << step.name;
        EXPECT_EQ(rates ? std::optional(rates->uploadBps) : std::nullopt, step.upload) << step.name;
    }
}

// Readings are compared as they are displayed, not by a fixed tolerance. A volume of 49.9 and one
// of 50.2 both show 50, while 3.4 and 3.6 percent show 3 and 4 although they lie closer together.
TEST(QuickSettingsRules, SnapshotsLookTheSameUnlessAShownReadingChanges) {
    struct Case {
        const char* name;
        QuickSettingsSnapshot later;
        bool showsTheSame;
    };
    QuickSettingsSnapshot earlier;
    earlier.volume = 50.2;
    earlier.cpuUsagePercent = 3.4;
    earlier.networkDownloadBps = 1'234;
    earlier.networkUploadBps = 96;
    earlier.displayRefreshRate = 59.94;
    earlier.wifiSSID = "Home";
    // Copies the base snapshot and applies one change, so a row differs from it in a single field.
    // The base must be filled in before the rows are built.
    auto with = [&](auto change) {
        QuickSettingsSnapshot s = earlier;
        change(s);
        return s;
    };
    // Download speeds round in steps that depend on their size: 1190 and 1234 both show 1.2 KB/s,
    // 1260 shows 1.3, and 12340 shows a whole 12. Below that range single bytes count, so 96 and
    // 97 differ but 96.3 does not. Appearing or disappearing is a change even when the value is 0.
    const Case cases[] = {
        {"identical", earlier, true},
        {"processor use within the same whole percent", with([](auto& s) { s.cpuUsagePercent = 2.6; }), true},
        {"processor use to the next whole percent", with([](auto& s) { s.cpuUsagePercent = 3.6; }), false},
        {"volume within the slider's step", with([](auto& s) { s.volume = 49.9; }), true},
        {"refresh rate within a hertz", with([](auto& s) { s.displayRefreshRate = 60.01; }), true},
        {"download within 1.2 KB/s", with([](auto& s) { s.networkDownloadBps = 1'190; }), true},
        {"download to 1.3 KB/s", with([](auto& s) { s.networkDownloadBps = 1'260; }), false},
        {"download to 12 KB/s, shown whole", with([](auto& s) { s.networkDownloadBps = 12'340; }), false},
        {"upload by one byte per second", with([](auto& s) { s.networkUploadBps = 97; }), false},
        {"upload rounding to the same bytes", with([](auto& s) { s.networkUploadBps = 96.3; }), true},
        {"a reading appears", with([](auto& s) { s.memoryUsagePercent = 0.0; }), false},
        {"a reading disappears", with([](auto& s) { s.volume.reset(); }), false},
        {"a rate disappears", with([](auto& s) { s.networkUploadBps.reset(); }), false},
        {"a text changes", with([](auto& s) { s.wifiSSID = "Office"; }), false},
        {"a flag changes", with([](auto& s) { s.focusActive = true; }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showsTheSame(earlier, c.later), c.showsTheSame) << c.name;
        // The comparison must be symmetric, so it gives the same answer whichever snapshot came
        // first.
        EXPECT_EQ(showsTheSame(c.later, earlier), c.showsTheSame) << c.name << ", the other way round";
    }
}

}  // namespace
}  // namespace qvt
