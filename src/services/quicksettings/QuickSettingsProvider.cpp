/*
 * Collects the quick-settings readings from the system ports into one snapshot and carries out the
 * controls that change them. A snapshot runs each reader in turn and hands raw values to the rule
 * functions, which scale, clamp or reject them. Starting takes a first snapshot and arms a
 * repeating timer, whose ticks take further snapshots and pass on those that look different.
 * Snapshots on demand and timed ones share the processor and network baselines, so either kind
 * shortens the span the next one measures. The display last named or successfully set is shared as
 * well, between brightness, the display readings and the brightness control.
 */
#include "services/quicksettings/QuickSettingsProvider.h"

#include <cstdio>

namespace qvt {

namespace {

// The order in which volume is looked for: element 0 first, then 1 and 2 for devices that give no
// level there.
constexpr std::uint32_t kVolumeElements[] = {0, 1, 2};

// A Boolean, or a number taken as its Boolean value; anything else counts as nothing.
std::optional<bool> usableFlag(const std::optional<PlistValue>& value) {
    if (!value) return std::nullopt;
    if (auto flag = value->asBool()) return flag;
    if (auto number = value->asNumber()) return *number != 0;
    return std::nullopt;
}

}  // namespace

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr because start() calls weak_from_this().
std::shared_ptr<QuickSettingsProvider> QuickSettingsProvider::create(Ports ports, double pollInterval) {
    return std::shared_ptr<QuickSettingsProvider>(new QuickSettingsProvider(ports, pollInterval));
}

// Ports holds references, so the objects behind them must outlive the provider.
QuickSettingsProvider::QuickSettingsProvider(Ports ports, double pollInterval)
    : ports_(ports),
      logger_(ports.log, "QuickSettingsProvider"),
      pollInterval_(pollInterval),
      firewall_(FirewallStatusReader::create(
          {ports.runtime, ports.log, ports.processes, ports.controls.hostPreferences})) {}

QuickSettingsSnapshot QuickSettingsProvider::snapshot(std::optional<std::uint32_t> displayId) {
    // Remembered before any reading is taken, so the display stays the default for later calls,
    // timed snapshots included, even if it yields no values now.
    if (displayId) lastBrightnessDisplayID_ = displayId;
    std::uint32_t display = chosenDisplay(displayId);
    QuickSettingsSnapshot s;
    readBatteryInto(s);
    readNetworkInto(s);
    readDisplayInto(s, display);
    // Read once, so that both firewall fields further down come from the same status.
    FirewallStatus firewall = firewall_->current();
    readRadiosInto(s);
    s.focusActive = readFocus();
    s.volume = readVolume();
    s.brightness = readBrightness(display);
    std::optional<NightShiftStatus> nightShift = nightShiftStatus();
    s.nightShiftActive = nightShift ? std::optional(nightShift->active) : std::nullopt;
    s.nightShiftStatusText = nightShiftStatusText(nightShift);
    s.cpuUsagePercent = readCPU();
    s.memoryUsagePercent = readMemory();
    if (auto statistics = ports_.host.acceleratorStatistics()) {
        s.gpuUsagePercent = graphicsUsage(*statistics);
    } else {
        logger_.debug("GPU services unavailable (status: " + statistics.error().message + ")");
    }
    s.gpuName = ports_.host.defaultGraphicsDeviceName();
    readNamesInto(s);
    s.storageUsagePercent = readStorage();
    s.firewallEnabled = firewall.enabled;
    s.firewallStealthEnabled = firewall.stealthEnabled;
    return s;
}

// Dropping the old timer first ends any earlier monitoring before the handler is replaced. The
// first snapshot is kept for comparison and is not passed to the handler.
void QuickSettingsProvider::start(ChangeHandler onChange) {
    timer_.reset();
    onChange_ = std::move(onChange);
    lastSnapshot_ = snapshot();
    // The timer holds only a weak pointer, since a strong one would form a cycle and keep the
    // provider alive. Locking it keeps the object in being for the whole tick.
    std::weak_ptr<QuickSettingsProvider> weak = weak_from_this();
    timer_ = ports_.runtime.scheduleRepeating(ports_.runtime.mainQueue(), pollInterval_, 0.2 * pollInterval_,
                                              [weak] {
                                                  if (auto self = weak.lock()) self->tick();
                                              });
}

void QuickSettingsProvider::tick() {
    QuickSettingsSnapshot fresh = snapshot();
    // Compares with the last snapshot reported, not the last one taken, so slow drift adds up
    // until it shows. With 41.0 reported, 41.3 is passed over and 41.6 is reported because it
    // rounds to 42.
    if (lastSnapshot_ && showsTheSame(*lastSnapshot_, fresh)) return;
    // Stored before the handler runs, so lastSnapshot() called from inside it already gives the
    // new values.
    lastSnapshot_ = fresh;
    if (onChange_) onChange_(fresh);
}

// An explicit display wins, then the remembered one, then the main display. Nothing is remembered
// here; snapshot() and setBrightness() do that themselves.
std::uint32_t QuickSettingsProvider::chosenDisplay(std::optional<std::uint32_t> displayId) {
    if (displayId) return *displayId;
    if (lastBrightnessDisplayID_) return *lastBrightnessDisplayID_;
    return ports_.controls.displays.mainDisplay();
}

void QuickSettingsProvider::readBatteryInto(QuickSettingsSnapshot& s) {
    BatteryReading battery = readBattery(ports_.power.powerSources());
    s.batteryPercent = battery.percent;
    s.batteryIsCharging = battery.isCharging;
    s.batteryTimeRemainingMinutes = battery.timeRemainingMinutes;
}

void QuickSettingsProvider::readNetworkInto(QuickSettingsSnapshot& s) {
    auto counters = ports_.host.interfaceCounters();
    // Without counters the meter is not called and keeps its old baseline. The next rate then
    // averages over the longer gap instead of starting afresh.
    if (!counters || counters->empty()) return;
    if (auto rates = networkRates_.sample(*counters, ports_.runtime.monotonicNow())) {
        s.networkDownloadBps = rates->downloadBps;
        s.networkUploadBps = rates->uploadBps;
    }
}

void QuickSettingsProvider::readDisplayInto(QuickSettingsSnapshot& s, std::uint32_t display) {
    // Display 0 is treated as no display, which leaves all its fields absent.
    if (display == 0) return;
    DisplayHardware& displays = ports_.controls.displays;
    if (std::int64_t wide = displays.pixelsWide(display); wide >= 1) s.displayWidth = wide;
    if (std::int64_t high = displays.pixelsHigh(display); high >= 1) s.displayHeight = high;
    // A refresh rate of 0 is treated as unknown and left out, just as widths and heights below 1
    // are.
    if (auto rate = displays.refreshRate(display); rate && *rate != 0) s.displayRefreshRate = rate;
    s.displayName = trimmedNonEmpty(displays.screenName(display));
}

void QuickSettingsProvider::readRadiosInto(QuickSettingsSnapshot& s) {
    WiFiHardware& wifi = ports_.controls.wifi;
    if (wifi.hasInterface()) {
        s.wifiOn = wifi.isPowerOn();
        // The network name is asked for only while the radio is on, and an empty name is left
        // absent.
        if (*s.wifiOn) {
            auto ssid = wifi.ssid();
            if (ssid && !ssid->empty()) s.wifiSSID = ssid;
        }
    }
    BluetoothHardware& bluetooth = ports_.controls.bluetooth;
    // The controller takes precedence, and only state 1 counts as on. The preference is used only
    // when there is no controller.
    if (bluetooth.hasDefaultController()) {
        s.bluetoothOn = bluetooth.controllerPowerState() == 1;
    } else if (bluetooth.hasPreferenceGet()) {
        s.bluetoothOn = bluetooth.preferencePowerState() != 0;
    }
}

// The first usable flag wins: each domain is tried for the current host and then for any host.
// These are the places writeFocusPreferences() writes, which lets setFocus() use this as its
// check.
std::optional<bool> QuickSettingsProvider::readFocus() {
    HostPreferences& prefs = ports_.controls.hostPreferences;
    for (const char* domain : kFocusDomains) {
        for (PreferencesHost host : {PreferencesHost::current, PreferencesHost::any}) {
            if (auto flag = usableFlag(prefs.value(domain, "doNotDisturb", host))) return flag;
        }
    }
    return std::nullopt;
}

std::optional<double> QuickSettingsProvider::readVolume() {
    AudioHardware& audio = ports_.controls.audio;
    auto device = audio.defaultOutputDevice();
    if (!device) {
        logger_.debug("Audio device unavailable (status: " + device.error().message + ")");
        return std::nullopt;
    }
    for (std::uint32_t element : kVolumeElements) {
        if (!audio.hasVolume(*device, element)) continue;
        // The first element that yields a level decides, and one whose read fails is passed over.
        // A level of 0.4 becomes 40.
        if (auto level = audio.volume(*device, element)) return clampPercent(*level * 100.0);
    }
    return std::nullopt;
}

std::optional<double> QuickSettingsProvider::readBrightness(std::uint32_t display) {
    DisplayHardware& displays = ports_.controls.displays;
    // A failed read here is not final: the IO lookup by vendor and model number below is the
    // fallback, the same order setBrightness() uses for writing.
    if (displays.isBuiltin(display) && displays.hasDisplayServices()) {
        if (auto level = displays.displayServicesBrightness(display)) return clampPercent(*level * 100.0);
    }
    auto level = displays.ioDisplayBrightness(displays.vendorNumber(display), displays.modelNumber(display));
    if (!level) return std::nullopt;
    return clampPercent(*level * 100.0);
}

std::optional<double> QuickSettingsProvider::readCPU() {
    auto ticks = ports_.host.cpuLoadTicks();
    if (!ticks) {
        logger_.debug("CPU stats unavailable (status: " + ticks.error().message + ")");
        return std::nullopt;
    }
    std::optional<CPULoadTicks> previous = lastCPULoad_;
    // The new ticks become the baseline even when there is nothing to compare them with yet. A
    // failed read returns earlier and leaves the old baseline in place.
    lastCPULoad_ = *ticks;
    if (!previous) return std::nullopt;
    return cpuUsage(*previous, *ticks);
}

std::optional<double> QuickSettingsProvider::readMemory() {
    auto page = ports_.host.pageSize();
    // A page size of 0 counts as a failure too, since it would make every machine look as if no
    // memory were in use.
    if (!page || *page == 0) {
        logger_.debug("Page size unavailable (status: " + (page ? std::string("0") : page.error().message) +
                      ")");
        return std::nullopt;
    }
    auto pages = ports_.host.vmPageCounts();
    if (!pages) {
        logger_.debug("VM stats unavailable (status: " + pages.error().message + ")");
        return std::nullopt;
    }
    std::uint64_t physical = ports_.host.physicalMemory();
    // Guards the division below.
    if (physical == 0) return std::nullopt;
    // Inactive pages count as used along with active, wired and compressor pages. For example,
    // 786432 pages of 16384 bytes are 12 GiB, which is 75 percent of 16 GiB.
    double used = static_cast<double>(pages->active + pages->inactive + pages->wired + pages->compressor) *
                  static_cast<double>(*page);
    return clampPercent(used / static_cast<double>(physical) * 100.0);
}

void QuickSettingsProvider::readNamesInto(QuickSettingsSnapshot& s) {
    s.deviceName = trimmedNonEmpty(ports_.host.hostLocalizedName());
    s.cpuName = trimmedNonEmpty(ports_.host.sysctlString("machdep.cpu.brand_string"));
    // The model identifier stands in when the brand string is absent or blank.
    if (!s.cpuName) s.cpuName = trimmedNonEmpty(ports_.host.sysctlString("hw.model"));
    s.osVersion = osVersionText(ports_.host.operatingSystemVersion());
}

std::optional<double> QuickSettingsProvider::readStorage() {
    auto capacities = ports_.host.startupVolumeCapacities();
    if (!capacities) {
        logger_.debug("Storage usage unavailable: " + capacities.error().message);
        return std::nullopt;
    }
    return storageUsage(*capacities);
}

// Success is remembered, so the client is loaded once. Failure is not, so the next snapshot or
// Night Shift call tries again and logs again.
bool QuickSettingsProvider::ensureNightShiftClient() {
    if (hasNightShiftClient_) return true;
    Result<void> loaded = ports_.controls.nightShift.load();
    if (!loaded) {
        // Any code other than the two named here is logged as the missing class.
        const std::string& code = loaded.error().code;
        logger_.debug(code == "bundle_missing"  ? "CoreBrightness bundle missing"
                      : code == "bundle_failed" ? "CoreBrightness bundle failed to load"
                                                : "CBBlueLightClient class missing");
        return false;
    }
    hasNightShiftClient_ = true;
    return true;
}

// Returns nothing when the client cannot be loaded or reports that Night Shift is unsupported.
// snapshot() then leaves both Night Shift fields absent.
std::optional<NightShiftStatus> QuickSettingsProvider::nightShiftStatus() {
    if (!ensureNightShiftClient()) return std::nullopt;
    NightShiftClient& client = ports_.controls.nightShift;
    if (client.supported() == false) return std::nullopt;
    return client.status();
}

// The controls of QuickSettingsProvider: each changes one setting and answers whether it took effect.
bool QuickSettingsProvider::setVolume(double percent) {
    AudioHardware& audio = ports_.controls.audio;
    auto device = audio.defaultOutputDevice();
    if (!device) return false;
    float scalar = scalarFromPercent(percent);
    bool anySet = false;
    // Every element that has a volume is written: some devices have only per-channel volumes.
    for (std::uint32_t element : {0u, 1u, 2u}) {
        // One element taking the level is enough for success; a failure on another does not undo
        // it.
        if (audio.hasVolume(*device, element) && audio.setVolume(*device, element, scalar)) anySet = true;
    }
    return anySet;
}

// Tries display services first and the IO path second, with the percent clamped and scaled so that
// 75 becomes 0.75.
bool QuickSettingsProvider::setBrightness(double percent, std::optional<std::uint32_t> displayId) {
    std::uint32_t display = chosenDisplay(displayId);
    float level = scalarFromPercent(percent);
    DisplayHardware& displays = ports_.controls.displays;
    // Short-circuiting keeps the display services call from being made for an external display or
    // where those services are absent.
    bool done = displays.isBuiltin(display) && displays.hasDisplayServices() &&
                displays.setDisplayServicesBrightness(display, level) == 0;
    if (!done) {
        done =
            displays
                .setIODisplayBrightness(displays.vendorNumber(display), displays.modelNumber(display), level)
                .ok();
    }
    if (!done) {
        logger_.debug("Display brightness set failed for displayID " + std::to_string(display));
        return false;
    }
    // A display becomes the default for later calls only once a write to it has worked.
    lastBrightnessDisplayID_ = display;
    return true;
}

bool QuickSettingsProvider::setWiFiPower(bool on) {
    WiFiHardware& wifi = ports_.controls.wifi;
    if (!wifi.hasInterface()) return false;
    Result<void> set = wifi.setPower(on);
    if (!set) logger_.debug("Failed to set Wi-Fi power: " + set.error().message);
    // Reports the result of the call itself; unlike the Bluetooth, Focus and Night Shift controls,
    // the state is not read back.
    return set.ok();
}

bool QuickSettingsProvider::setBluetoothPower(bool on) {
    BluetoothHardware& bluetooth = ports_.controls.bluetooth;
    int requested = on ? 1 : 0;
    // The result is judged only at the end, from the controller's state, because the preference
    // path may confirm the change first.
    if (bluetooth.hasDefaultController()) bluetooth.performSetPowerState(on);
    if (bluetooth.hasPreferenceSet()) {
        int status = bluetooth.setPreferencePowerState(requested);
        if (bluetooth.hasPreferenceGet()) {
            if ((bluetooth.preferencePowerState() != 0) == on) return true;
        } else if (status == 0) {
            return true;
        }
    }
    if (!bluetooth.hasDefaultController()) return false;
    // Needs an exact match with 1 or 0, so any other controller state counts as not changed.
    return bluetooth.controllerPowerState() == requested;
}

// Writes the flag for the current host and for any host, because readFocus() looks at both. One
// successful synchronize is enough for true.
bool QuickSettingsProvider::writeFocusPreferences(const char* domain, bool on) {
    HostPreferences& prefs = ports_.controls.hostPreferences;
    PlistValue::Date moment{ports_.runtime.wallClockNow() - 978307200.0};
    bool synchronized = false;
    for (PreferencesHost host : {PreferencesHost::current, PreferencesHost::any}) {
        prefs.setValue(domain, "doNotDisturb", host, PlistValue(on));
        if (on) {
            prefs.setValue(domain, "doNotDisturbDate", host, PlistValue(moment));
        } else {
            // Both dates go when Focus is turned off, so no start or end time outlives the flag.
            prefs.removeValue(domain, "doNotDisturbDate", host);
            prefs.removeValue(domain, "doNotDisturbUntil", host);
        }
        if (prefs.synchronize(domain, host)) synchronized = true;
    }
    return synchronized;
}

// The order matters: preferences are synchronized before the applications are terminated, so the
// restarted ones can find the new values. Nothing is terminated if no domain was stored.
bool QuickSettingsProvider::setFocus(bool on) {
    bool stored = false;
    for (const char* domain : kFocusDomains) {
        if (writeFocusPreferences(domain, on)) stored = true;
    }
    if (stored) {
        // The agents read Focus only at launch; the system starts them again.
        for (const char* domain : kFocusDomains)
            ports_.controls.hostPreferences.terminateApplications(domain);
    }
    // The state read back decides when there is one: stored preferences the system did not take
    // are not a change.
    std::optional<bool> readBack = readFocus();
    if (readBack) return *readBack == on;
    return stored;
}

// Needs a loaded client that does not report itself unsupported and that responds to the setter.
// The status read back then has the last word.
bool QuickSettingsProvider::setNightShift(bool active) {
    if (!ensureNightShiftClient()) return false;
    NightShiftClient& client = ports_.controls.nightShift;
    if (client.supported() == false) return false;
    if (!client.respondsToSetActive()) return false;
    if (!client.setActive(active)) {
        logger_.debug(std::string("Night Shift setActive(") + (active ? "1" : "0") + ") returned false");
    }
    auto status = client.status();
    // An unreadable status counts as failure, even if the setter returned true.
    return status && status->active == active;
}

}  // namespace qvt
