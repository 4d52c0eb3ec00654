/*
 * Answers hardware and settings queries straight from public fields, and writes accepted changes
 * back into those same fields, so a test can set a state, run the caller and read the outcome.
 * Absent optionals and failure flags turn into the error, empty value or status code that the port
 * reports. The constructor also installs two command-line tools whose handlers read and change the
 * same object, so tool output and field values agree at the moment of the call.
 */
#include "platform/sim/SimSystemSettings.h"

namespace qvt::sim {

Result<std::uint32_t> SimAudio::defaultOutputDevice() {
    if (!device) return makeError("audio_unavailable", "560947818");
    return *device;
}

bool SimAudio::hasVolume(std::uint32_t id, std::uint32_t element) {
    // An empty optional never equals an id, so without a default device no element has a volume.
    return device == id && elements.contains(element);
}

std::optional<float> SimAudio::volume(std::uint32_t id, std::uint32_t element) {
    if (!hasVolume(id, element)) return std::nullopt;
    // The check above matters: indexing a map inserts a missing key, and a mere read would then
    // create a volume element.
    return elements[element];
}

bool SimAudio::setVolume(std::uint32_t id, std::uint32_t element, float scalar) {
    // A refused write leaves the old level in place, so a caller that reads back sees the value
    // from before.
    if (!hasVolume(id, element) || failingWrites.contains(element)) return false;
    elements[element] = scalar;
    return true;
}

SimDisplayHardware* SimDisplays::find(std::uint32_t display) {
    for (auto& d : displays) {
        // The pointer leads into the vector, so it holds only until displays are added or removed.
        if (d.id == display) return &d;
    }
    return nullptr;
}

SimDisplayHardware* SimDisplays::findService(std::uint32_t vendor, std::uint32_t product) {
    for (auto& d : displays) {
        // Matching goes by vendor and product alone, so of two identical monitors the first one
        // listed with a service is used for both reads and writes.
        if (d.hasIOService && d.vendor == vendor && d.model == product) return &d;
    }
    return nullptr;
}

std::uint32_t SimDisplays::mainDisplay() {
    // Zero stands for no display; the lookups below answer it with false, 0 or nothing unless a
    // test gives a display that id.
    return displays.empty() ? 0 : displays.front().id;
}
bool SimDisplays::isBuiltin(std::uint32_t display) {
    auto* d = find(display);
    return d && d->builtin;
}
std::uint32_t SimDisplays::vendorNumber(std::uint32_t display) {
    auto* d = find(display);
    return d ? d->vendor : 0;
}
std::uint32_t SimDisplays::modelNumber(std::uint32_t display) {
    auto* d = find(display);
    return d ? d->model : 0;
}
std::int64_t SimDisplays::pixelsWide(std::uint32_t display) {
    auto* d = find(display);
    return d ? d->width : 0;
}
std::int64_t SimDisplays::pixelsHigh(std::uint32_t display) {
    auto* d = find(display);
    return d ? d->height : 0;
}
std::optional<double> SimDisplays::refreshRate(std::uint32_t display) {
    auto* d = find(display);
    return d ? d->refreshRate : std::nullopt;
}
std::optional<std::string> SimDisplays::screenName(std::uint32_t display) {
    auto* d = find(display);
    if (!d) return std::nullopt;
    return d->name;
}

Result<float> SimDisplays::displayServicesBrightness(std::uint32_t display) {
    auto* d = find(display);
    // This route serves built-in displays only, and an unknown id, an external display and an
    // unloaded framework all give the same error.
    if (!displayServicesLoaded || !d || !d->builtin) return makeError("display_services", "-1");
    return d->brightness;
}

int SimDisplays::setDisplayServicesBrightness(std::uint32_t display, float level) {
    auto* d = find(display);
    if (!displayServicesLoaded || !d || !d->builtin) return -1;
    // The level is stored as given, without clamping. Both brightness routes share this field, so
    // a value written here is also what the IODisplay route reads for the same display.
    d->brightness = level;
    return 0;
}

Result<float> SimDisplays::ioDisplayBrightness(std::uint32_t vendor, std::uint32_t product) {
    auto* d = findService(vendor, product);
    if (!d) return makeError("no_service", "No IODisplayConnect service matches");
    return d->brightness;
}

Result<void> SimDisplays::setIODisplayBrightness(std::uint32_t vendor, std::uint32_t product, float level) {
    auto* d = findService(vendor, product);
    if (!d) return makeError("no_service", "No IODisplayConnect service matches");
    d->brightness = level;
    return {};
}

std::optional<std::string> SimWiFi::ssid() {
    // The name is kept while the power is off, so switching it on again brings the same network
    // back.
    if (!powerOn) return std::nullopt;
    return networkName;
}

Result<void> SimWiFi::setPower(bool on) {
    // The refusal comes before the assignment, so a failed change leaves the power as it was.
    if (refusePower) return makeError("wifi_power", *refusePower);
    powerOn = on;
    return {};
}

void SimBluetooth::performSetPowerState(bool on) {
    // Nothing is returned, so a caller learns whether the request took effect only by reading the
    // power state afterwards.
    if (hasController && controllerFollowsRequests) powerState = on ? 1 : 0;
}

int SimBluetooth::setPreferencePowerState(int state) {
    // Any non-zero state is stored as 1. The result is 0 even when the controller ignores the
    // request, so success here does not prove a change.
    if (controllerFollowsRequests) powerState = state != 0 ? 1 : 0;
    return 0;
}

Result<void> SimNightShift::load() {
    // The field supplies the error code, unlike the Wi-Fi refusal, where the field supplies the
    // message.
    if (loadFailure) return makeError(*loadFailure, "CoreBrightness unavailable");
    return {};
}

std::optional<NightShiftStatus> SimNightShift::status() {
    if (!canReadStatus) return std::nullopt;
    return record;
}

bool SimNightShift::setActive(bool active) {
    // Counted before the test below, so ignored requests show up in the count too.
    ++setActiveCalls;
    if (!followsSetActive) return false;
    // Only the active flag changes; the schedule and its enabled flag stay as they were.
    record.active = active;
    return true;
}

std::optional<PlistValue> SimHostPreferences::value(const std::string& domain, const std::string& key,
                                                    PreferencesHost host) {
    // The host is part of the key, so a value stored for one host scope is not found under
    // another.
    auto it = values.find({domain, key, host});
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void SimHostPreferences::setValue(const std::string& domain, const std::string& key, PreferencesHost host,
                                  PlistValue value) {
    // The pair has no host, so a managed key is protected in every host scope. Nothing reports the
    // dropped write; a caller must read the value back to notice.
    if (managedKeys.contains({domain, key})) return;
    values[{domain, key, host}] = std::move(value);
}

void SimHostPreferences::removeValue(const std::string& domain, const std::string& key,
                                     PreferencesHost host) {
    values.erase({domain, key, host});
}

bool SimHostPreferences::synchronize(const std::string& domain, PreferencesHost) {
    // Writes reach the map at once, so this only reports an outcome: a failure does not undo
    // earlier writes.
    return !failingSynchronize.contains(domain);
}

int SimHostPreferences::terminateApplications(const std::string& bundleIdentifier) {
    // Recorded before the running check, so a test sees the request even when the application was
    // not running and the result is 0.
    terminated.push_back(bundleIdentifier);
    if (!workspace_.isRunning(bundleIdentifier)) return 0;
    workspace_.quitApp(bundleIdentifier);
    return 1;
}

std::optional<PlistValue::Dictionary> SimHostPreferences::systemPropertyList(const std::string& path) {
    auto it = propertyLists.find(path);
    if (it == propertyLists.end()) return std::nullopt;
    return it->second;
}

Result<CPULoadTicks> SimHostStatistics::cpuLoadTicks() {
    if (!cpu) return makeError("cpu_stats_unavailable", "5");
    return *cpu;
}

Result<VMPageCounts> SimHostStatistics::vmPageCounts() {
    if (!vm) return makeError("vm_stats_unavailable", "5");
    return *vm;
}

std::optional<std::string> SimHostStatistics::sysctlString(const std::string& name) {
    auto it = sysctl.find(name);
    if (it == sysctl.end()) return std::nullopt;
    return it->second;
}

Result<VolumeCapacities> SimHostStatistics::startupVolumeCapacities() {
    if (!volume) return makeError("storage_unavailable", "The volume could not be read");
    return *volume;
}

Result<std::vector<InterfaceCounters>> SimHostStatistics::interfaceCounters() {
    if (!interfaces) return makeError("getifaddrs_failed", "getifaddrs failed");
    return *interfaces;
}

Result<int> SimPowerManagement::sleepSystem() {
    if (!hasConnection) return makeError("no_connection", "IOPMFindPowerManagement failed");
    ++sleepRequests;
    // Both outcomes count as a request, but only status 0 puts the Mac to sleep. A refusal is
    // still a successful Result holding a non-zero status, so callers must check the Result and
    // then the number.
    if (sleepStatus == 0) isAsleep = true;
    return sleepStatus;
}

std::optional<std::uint32_t> SimUserAccounts::groupId(const std::string& group) {
    auto it = groups.find(group);
    if (it == groups.end()) return std::nullopt;
    return it->second;
}

SimSystemSettings::SimSystemSettings(SimWorkspace& workspace, SimProcesses& processes)
    : preferences(workspace) {
    // Focus off, as Notification Center records it once the user has ever touched it.
    preferences.setValue("com.apple.notificationcenterui", "doNotDisturb", PreferencesHost::current,
                         PlistValue(false));
    // The installed handlers keep this object's address, so it must stay in place for as long as
    // the tools can be run.
    installTools(processes);
}

void SimSystemSettings::installTools(SimProcesses& processes) {
    processes.installTool(kFirewallTool, [this](const std::vector<std::string>& arguments) {
        ProcessOutput output;
        // The whole argument list must match: the same flag with one extra argument falls through
        // to exit status 1 with empty output.
        if (arguments == std::vector<std::string>{"--getglobalstate"}) {
            output.standardOutput = firewallEnabled ? "Firewall is enabled. (State = 1)\n"
                                                    : "Firewall is disabled. (State = 0)\n";
        } else if (arguments == std::vector<std::string>{"--getstealthmode"}) {
            output.standardOutput =
                firewallStealthEnabled ? "Firewall stealth mode is on\n" : "Firewall stealth mode is off\n";
        } else {
            output.exitStatus = 1;
        }
        return Result<ProcessOutput>(output);
    });
    processes.installTool(kLockTool, [this](const std::vector<std::string>& arguments) {
        // Other arguments also succeed but change nothing. Nothing here unlocks the screen, so a
        // test resets the flag itself.
        if (arguments == std::vector<std::string>{"-suspend"}) isScreenLocked = true;
        return Result<ProcessOutput>(ProcessOutput{});
    });
}

}  // namespace qvt::sim
