// The controls of QuickSettingsProvider: each changes one setting and answers whether it took effect.
#include <cstdio>

#include "services/quicksettings/QuickSettingsProvider.h"

namespace qvt {

// Answers true as soon as one element took the level, so a partial success counts as success. A
// percent of 40 is written as 0.4, and values outside 0 to 100 are clamped first.
bool QuickSettingsProvider::setVolume(double percent) {
    AudioHardware& audio = ports_.controls.audio;
    auto device = audio.defaultOutputDevice();
    if (!device) return false;
    float scalar = scalarFromPercent(percent);
    bool anySet = false;
    // Every element that has a volume is written: some devices have only per-channel volumes.
    for (std::uint32_t element : {0u, 1u, 2u}) {
        if (audio.hasVolume(*device, element) && audio.setVolume(*device, element, scalar)) anySet = true;
    }
    return anySet;
}

bool QuickSettingsProvider::setBrightness(double percent, std::optional<std::uint32_t> displayId) {
    std::uint32_t display = chosenDisplay(displayId);
    float level = scalarFromPercent(percent);
    DisplayHardware& displays = ports_.controls.displays;
    // The display services path is tried only for a built-in display, and status 0 means it
    // worked. Any other outcome falls through to the IO path below.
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
    // Remembered only after a successful write, so a failed attempt does not redirect later calls
    // that name no display.
    lastBrightnessDisplayID_ = display;
    return true;
}

bool QuickSettingsProvider::setWiFiPower(bool on) {
    WiFiHardware& wifi = ports_.controls.wifi;
    if (!wifi.hasInterface()) return false;
    Result<void> set = wifi.setPower(on);
    if (!set) logger_.debug("Failed to set Wi-Fi power: " + set.error().message);
    return set.ok();
}

// Asks both the controller and the preference interface where they exist. A confirmed preference
// change is enough; otherwise the controller's own state decides.
bool QuickSettingsProvider::setBluetoothPower(bool on) {
    BluetoothHardware& bluetooth = ports_.controls.bluetooth;
    int requested = on ? 1 : 0;
    if (bluetooth.hasDefaultController()) bluetooth.performSetPowerState(on);
    if (bluetooth.hasPreferenceSet()) {
        int status = bluetooth.setPreferencePowerState(requested);
        if (bluetooth.hasPreferenceGet()) {
            // With a getter the state read back counts and the setter's status is ignored. A
            // mismatch is not yet a failure, because the controller is still consulted below.
            if ((bluetooth.preferencePowerState() != 0) == on) return true;
        } else if (status == 0) {
            return true;
        }
    }
    if (!bluetooth.hasDefaultController()) return false;
    return bluetooth.controllerPowerState() == requested;
}

bool QuickSettingsProvider::writeFocusPreferences(const char* domain, bool on) {
    HostPreferences& prefs = ports_.controls.hostPreferences;
    PlistValue::Date moment{ports_.runtime.wallClockNow() - 978307200.0};
    bool synchronized = false;
    for (PreferencesHost host : {PreferencesHost::current, PreferencesHost::any}) {
        prefs.setValue(domain, "doNotDisturb", host, PlistValue(on));
        if (on) {
            prefs.setValue(domain, "doNotDisturbDate", host, PlistValue(moment));
        } else {
            // Turning off removes both the start date and any end date, so neither stays behind
            // beside a false flag.
            prefs.removeValue(domain, "doNotDisturbDate", host);
            prefs.removeValue(domain, "doNotDisturbUntil", host);
        }
        if (prefs.synchronize(domain, host)) synchronized = true;
    }
    return synchronized;
}

// Writes the flag to both domains, restarts their applications if anything was stored, then lets
// the state read back overrule the write results.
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

bool QuickSettingsProvider::setNightShift(bool active) {
    if (!ensureNightShiftClient()) return false;
    NightShiftClient& client = ports_.controls.nightShift;
    if (client.supported() == false) return false;
    if (!client.respondsToSetActive()) return false;
    // A false return is only logged; the status read afterwards decides the answer, so a change
    // that shows there still counts.
    if (!client.setActive(active)) {
        logger_.debug(std::string("Night Shift setActive(") + (active ? "1" : "0") + ") returned false");
    }
    auto status = client.status();
    return status && status->active == active;
}

}  // namespace qvt
