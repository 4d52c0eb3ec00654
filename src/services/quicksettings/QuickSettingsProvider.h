// QuickSettingsProvider: the readings of the quick-settings flyout and the settings panel, polled
// for changes, and the six controls that change them.
//
//   auto provider = QuickSettingsProvider::create(ports, 2.0);
//   QuickSettingsSnapshot now = provider->snapshot(displayId);      // on demand
//   provider->start([](const QuickSettingsSnapshot& changed) { publish(changed); });
//   bool done = provider->setVolume(40);                             // percent, clamped
//
// Every reading stands alone: a source that is missing, denied or failing leaves its fields absent
// and never fails the snapshot. Processor use and network rates cover the time since whichever
// snapshot came last, on the monotonic clock. Monitoring takes a snapshot every poll interval and
// reports it only when it would look different from the last one reported (showsTheSame), so a
// reading that wanders below what the panels show wakes no web view; destroying the provider stops
// it.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/HostStatistics.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/SystemControls.h"
#include "services/quicksettings/FirewallStatusReader.h"
#include "services/quicksettings/NetworkRateMeter.h"
#include "services/quicksettings/QuickSettingsRules.h"
#include "services/quicksettings/QuickSettingsSnapshot.h"

namespace qvt {

class QuickSettingsProvider : public std::enable_shared_from_this<QuickSettingsProvider> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        HostStatistics& host;
        PowerSources& power;
        SystemControlPorts controls;
        Processes& processes;
    };
    using ChangeHandler = std::function<void(const QuickSettingsSnapshot&)>;

    static constexpr const char* kFocusDomains[] = {"com.apple.notificationcenterui",
                                                    "com.apple.controlcenter"};

    static std::shared_ptr<QuickSettingsProvider> create(Ports ports, double pollInterval);

    // A fresh snapshot; a given display is remembered for brightness and the display readings.
    QuickSettingsSnapshot snapshot(std::optional<std::uint32_t> displayId = std::nullopt);
    // Starts (or restarts) monitoring; the first tick comes one interval later.
    void start(ChangeHandler onChange);
    std::optional<NightShiftStatus> nightShiftStatus();

    bool setVolume(double percent);
    bool setBrightness(double percent, std::optional<std::uint32_t> displayId = std::nullopt);
    bool setWiFiPower(bool on);
    bool setBluetoothPower(bool on);
    bool setFocus(bool on);
    bool setNightShift(bool active);

    double pollInterval() const { return pollInterval_; }
    const std::optional<QuickSettingsSnapshot>& lastSnapshot() const { return lastSnapshot_; }

private:
    QuickSettingsProvider(Ports ports, double pollInterval);
    void tick();

    std::uint32_t chosenDisplay(std::optional<std::uint32_t> displayId);
    void readBatteryInto(QuickSettingsSnapshot& s);
    void readNetworkInto(QuickSettingsSnapshot& s);
    void readDisplayInto(QuickSettingsSnapshot& s, std::uint32_t display);
    void readRadiosInto(QuickSettingsSnapshot& s);
    std::optional<bool> readFocus();
    std::optional<double> readVolume();
    std::optional<double> readBrightness(std::uint32_t display);
    std::optional<double> readCPU();
    std::optional<double> readMemory();
    void readNamesInto(QuickSettingsSnapshot& s);
    std::optional<double> readStorage();
    bool ensureNightShiftClient();
    bool writeFocusPreferences(const char* domain, bool on);

    Ports ports_;
    Logger logger_;
    double pollInterval_;
    std::unique_ptr<RepeatingTimer> timer_;
    ChangeHandler onChange_;
    std::optional<QuickSettingsSnapshot> lastSnapshot_;
    std::optional<CPULoadTicks> lastCPULoad_;
    std::optional<std::uint32_t> lastBrightnessDisplayID_;
    bool hasNightShiftClient_ = false;
    NetworkRateMeter networkRates_;
    std::shared_ptr<FirewallStatusReader> firewall_;
};

}  // namespace qvt
