// SystemControls: the Mac's settings that the quick-settings flyout reads and changes (audio output,
// displays, Wi-Fi, Bluetooth, Night Shift, Focus preferences) and the power-management service.
//
//   if (auto device = audio.defaultOutputDevice())
//       for (std::uint32_t element : {0u, 1u, 2u})
//           if (audio.hasVolume(*device, element)) audio.setVolume(*device, element, 0.5f);
//   bool on = wifi.hasInterface() && wifi.isPowerOn();
//
// Each port mirrors the platform call it stands for, with its statuses as results, so the rules that
// combine them stay above the ports and are tested on the simulated Mac. Private frameworks
// (DisplayServices, the IOBluetooth preference functions, CoreBrightness) may be missing: their
// `has...` checks answer false and their calls are not made. On Linux every one of these is the
// simulated Mac's; the host's own settings are never changed.
// Thread affinity: any thread; every call answers at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Multitouch.h"
#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

class AudioHardware {
public:
    virtual ~AudioHardware() = default;
    // The default output device (kAudioHardwarePropertyDefaultOutputDevice). Error: the status.
    virtual Result<std::uint32_t> defaultOutputDevice() = 0;
    // The volume scalar of an element (0 main, 1 and 2 the channels) in the output scope.
    virtual bool hasVolume(std::uint32_t device, std::uint32_t element) = 0;
    virtual std::optional<float> volume(std::uint32_t device, std::uint32_t element) = 0;
    // False when the write returned an error.
    virtual bool setVolume(std::uint32_t device, std::uint32_t element, float scalar) = 0;
};

class DisplayHardware {
public:
    virtual ~DisplayHardware() = default;
    virtual std::uint32_t mainDisplay() = 0;
    virtual bool isBuiltin(std::uint32_t display) = 0;
    virtual std::uint32_t vendorNumber(std::uint32_t display) = 0;
    virtual std::uint32_t modelNumber(std::uint32_t display) = 0;
    virtual std::int64_t pixelsWide(std::uint32_t display) = 0;
    virtual std::int64_t pixelsHigh(std::uint32_t display) = 0;
    // The refresh rate of the display's current mode; nothing without a mode.
    virtual std::optional<double> refreshRate(std::uint32_t display) = 0;
    // The localized name of the screen whose "NSScreenNumber" is the display, untrimmed.
    virtual std::optional<std::string> screenName(std::uint32_t display) = 0;

    // DisplayServicesGetBrightness / SetBrightness (private; status 0 is success).
    virtual bool hasDisplayServices() = 0;
    virtual Result<float> displayServicesBrightness(std::uint32_t display) = 0;
    virtual int setDisplayServicesBrightness(std::uint32_t display, float level) = 0;

    // The "brightness" parameter of the first IODisplayConnect service whose vendor and product
    // match; error "no_service" when none matches, else the status.
    virtual Result<float> ioDisplayBrightness(std::uint32_t vendor, std::uint32_t product) = 0;
    virtual Result<void> setIODisplayBrightness(std::uint32_t vendor, std::uint32_t product, float level) = 0;
};

class WiFiHardware {
public:
    virtual ~WiFiHardware() = default;
    // The shared client's default interface exists.
    virtual bool hasInterface() = 0;
    virtual bool isPowerOn() = 0;
    virtual std::optional<std::string> ssid() = 0;
    // setPower:error:. Error: the description of the error.
    virtual Result<void> setPower(bool on) = 0;
};

class BluetoothHardware {
public:
    virtual ~BluetoothHardware() = default;
    // IOBluetoothHostController's defaultController.
    virtual bool hasDefaultController() = 0;
    virtual int controllerPowerState() = 0;
    // performs "setPowerState:" when the controller responds to it; its result is not used.
    virtual void performSetPowerState(bool on) = 0;
    // IOBluetoothPreferenceGet/SetControllerPowerState (private, may be missing).
    virtual bool hasPreferenceGet() = 0;
    virtual bool hasPreferenceSet() = 0;
    virtual int preferencePowerState() = 0;
    virtual int setPreferencePowerState(int state) = 0;
};

// The 40-byte status record of CoreBrightness's blue-light client, as read.
struct NightShiftStatus {
    bool active = false;
    bool enabled = false;
    std::int32_t startHour = 0;
    std::int32_t startMinute = 0;
    std::int32_t endHour = 0;
    std::int32_t endMinute = 0;
    bool operator==(const NightShiftStatus&) const = default;
};

class NightShiftClient {
public:
    virtual ~NightShiftClient() = default;
    // Loads the bundle and instantiates CBBlueLightClient. Error: "bundle_missing",
    // "bundle_failed" or "class_missing"; a later call tries again.
    virtual Result<void> load() = 0;
    // Nothing when the client does not respond to "supported".
    virtual std::optional<bool> supported() = 0;
    // Nothing when the client does not respond to "getBlueLightStatus:" or it returned false.
    virtual std::optional<NightShiftStatus> status() = 0;
    virtual bool respondsToSetActive() = 0;
    virtual bool setActive(bool active) = 0;
};

// Preferences of other processes by host (CFPreferences with the current user).
enum class PreferencesHost { current, any };

class HostPreferences {
public:
    virtual ~HostPreferences() = default;
    virtual std::optional<PlistValue> value(const std::string& domain, const std::string& key,
                                            PreferencesHost host) = 0;
    virtual void setValue(const std::string& domain, const std::string& key, PreferencesHost host,
                          PlistValue value) = 0;
    virtual void removeValue(const std::string& domain, const std::string& key, PreferencesHost host) = 0;
    virtual bool synchronize(const std::string& domain, PreferencesHost host) = 0;
    // Asks every running application with the bundle identifier to terminate; answers how many.
    virtual int terminateApplications(const std::string& bundleIdentifier) = 0;
    // A system property list read as a dictionary ("/Library/Preferences/com.apple.alf.plist");
    // nothing when it is missing, unreadable or not a dictionary.
    virtual std::optional<PlistValue::Dictionary> systemPropertyList(const std::string& path) = 0;
};

class PowerManagement {
public:
    virtual ~PowerManagement() = default;
    // IOPMFindPowerManagement, IOPMSleepSystem, IOServiceClose. Error "no_connection" when the
    // service cannot be reached; otherwise the status of the sleep request (0 accepted).
    virtual Result<int> sleepSystem() = 0;
};

// The logged-in user (NSFullUserName, NSUserName) and the process's groups.
class UserAccounts {
public:
    virtual ~UserAccounts() = default;
    virtual std::string fullUserName() = 0;
    virtual std::string userName() = 0;
    // getgrnam: the id of the group with that name, when it exists.
    virtual std::optional<std::uint32_t> groupId(const std::string& name) = 0;
    // getgroups: the process's supplementary group ids (empty when it has none or the call fails).
    virtual std::vector<std::uint32_t> supplementaryGroups() = 0;
};

// All of them, for the composition root to hand down.
struct SystemControlPorts {
    AudioHardware& audio;
    DisplayHardware& displays;
    WiFiHardware& wifi;
    BluetoothHardware& bluetooth;
    NightShiftClient& nightShift;
    HostPreferences& hostPreferences;
    PowerManagement& power;
    UserAccounts& users;
    Multitouch& multitouch;
    PointerEvents& pointer;
};

}  // namespace qvt
