// SimSystemSettings: the simulated Mac's hardware and system settings behind the quick-settings,
// power and firewall ports: audio output, displays, Wi-Fi, Bluetooth, Night Shift, per-host
// preferences, power sources, host statistics, sleep and the screen lock.
//
//   mac.system.audio.elements = {{1, 0.4f}, {2, 0.4f}};        // channels only, no main volume
//   mac.system.wifi.powerOn = false;
//   mac.system.host.cpu = CPULoadTicks{.user = 100, .idle = 900};
//   provider->setVolume(60);
//   EXPECT_FLOAT_EQ(mac.system.audio.elements[1], 0.6f);
//
// Each part keeps its state in public fields that tests and scenarios set directly; the ports read
// and change that state as the real frameworks would. The simulated tools "socketfilterfw" and
// "CGSession" act on it too. Thread affinity: one thread at a time (the test's, or the main queue).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/HostStatistics.h"
#include "platform/SystemControls.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimTrackpad.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

// An output device whose volume is split into numbered elements, each with its own level. Presence
// in the map is what makes an element exist, so removing an entry makes its reads and writes fail.
class SimAudio final : public AudioHardware {
public:
    std::optional<std::uint32_t> device = 73;  // nothing: no default output device
    // Element 0 is the main volume, and higher numbers are single channels. With only {1, 2}
    // present, a caller has to set each channel in turn.
    std::map<std::uint32_t, float> elements{{0, 0.5f}};
    // Element numbers, not device ids. Reads of these elements still work, which lets a test fail
    // one channel and leave the other writable.
    std::set<std::uint32_t> failingWrites;

    Result<std::uint32_t> defaultOutputDevice() override;
    bool hasVolume(std::uint32_t device, std::uint32_t element) override;
    std::optional<float> volume(std::uint32_t device, std::uint32_t element) override;
    bool setVolume(std::uint32_t device, std::uint32_t element, float scalar) override;
};

// One display as both brightness routes and the identification queries see it. The defaults
// describe a built-in panel, so an external monitor needs at least its own id and builtin set to
// false.
struct SimDisplayHardware {
    std::uint32_t id = 1;
    std::string name = "Built-in Retina Display";
    bool builtin = true;
    std::uint32_t vendor = 1552;
    std::uint32_t model = 41234;
    std::int64_t width = 3024;
    std::int64_t height = 1964;
    // Nothing means the rate is unknown, which is also the answer for an unknown display.
    std::optional<double> refreshRate = 120.0;
    float brightness = 0.7f;
    // When false, lookups by vendor and product pass over this display, while those by id still
    // find it.
    bool hasIOService = true;
};

// Offers two ways to reach the brightness: by display id for built-in panels, and by vendor and
// product for displays with an IO service. The default panel can be reached both ways.
class SimDisplays final : public DisplayHardware {
public:
    // The first entry is the main display. This list is independent of the one in SimScreens, so a
    // test that adds a monitor has to add it to both if the code under test reads both.
    std::vector<SimDisplayHardware> displays{SimDisplayHardware{}};
    // When false, the id-based brightness calls fail for every display, while the vendor and
    // product route keeps working.
    bool displayServicesLoaded = true;

    std::uint32_t mainDisplay() override;
    bool isBuiltin(std::uint32_t display) override;
    std::uint32_t vendorNumber(std::uint32_t display) override;
    std::uint32_t modelNumber(std::uint32_t display) override;
    std::int64_t pixelsWide(std::uint32_t display) override;
    std::int64_t pixelsHigh(std::uint32_t display) override;
    std::optional<double> refreshRate(std::uint32_t display) override;
    std::optional<std::string> screenName(std::uint32_t display) override;
    bool hasDisplayServices() override { return displayServicesLoaded; }
    Result<float> displayServicesBrightness(std::uint32_t display) override;
    int setDisplayServicesBrightness(std::uint32_t display, float level) override;
    Result<float> ioDisplayBrightness(std::uint32_t vendor, std::uint32_t product) override;
    Result<void> setIODisplayBrightness(std::uint32_t vendor, std::uint32_t product, float level) override;

    SimDisplayHardware* find(std::uint32_t display);

private:
    // Returns null when no display with a service matches, and the callers turn that into an
    // error.
    SimDisplayHardware* findService(std::uint32_t vendor, std::uint32_t product);
};

class SimWiFi final : public WiFiHardware {
public:
    // Reported to callers as it is. Clearing it does not change the power or the network name, so
    // a test sets those separately.
    bool hasWiFiInterface = true;
    bool powerOn = true;
    std::string networkName = "Quorvantile Lab";
    std::optional<std::string> refusePower;  // the error text a power change fails with

    bool hasInterface() override { return hasWiFiInterface; }
    bool isPowerOn() override { return powerOn; }
    std::optional<std::string> ssid() override;
    Result<void> setPower(bool on) override;
};

// Models a controller reached by two routes, direct requests and preference functions. Both write
// the same power state, but their reads can be made to disagree.
class SimBluetooth final : public BluetoothHardware {
public:
    bool hasController = true;
    // 1 is on and 0 is off; requests store only these two, though a test may set another number.
    int powerState = 1;
    // When false, requests by either route are accepted without effect, as with a controller that
    // does not respond.
    bool controllerFollowsRequests = true;
    // Answers for the getter and the setter together, so a test cannot offer one without the
    // other.
    bool preferenceFunctionsLoaded = true;
    // The preference functions' view, which may lag behind the controller.
    std::optional<int> preferenceStateOverride;

    bool hasDefaultController() override { return hasController; }
    int controllerPowerState() override { return powerState; }
    void performSetPowerState(bool on) override;
    bool hasPreferenceGet() override { return preferenceFunctionsLoaded; }
    bool hasPreferenceSet() override { return preferenceFunctionsLoaded; }
    // While the override is set, a write through the preference functions changes the controller's
    // state but not what this returns; the test must clear the override to let the view catch up.
    int preferencePowerState() override { return preferenceStateOverride.value_or(powerState); }
    int setPreferencePowerState(int state) override;
};

// Loading, reading the status and switching can each be made to fail on their own. The other calls
// do not check that load succeeded, so the caller has to keep that order.
class SimNightShift final : public NightShiftClient {
public:
    std::optional<std::string> loadFailure;  // "bundle_missing", "bundle_failed" or "class_missing"
    bool isSupported = true;
    bool canReadStatus = true;
    bool followsSetActive = true;
    // The hours run past midnight, from 22 to 7, so code that tests for start <= hour < end would
    // find no hour at all in this schedule.
    NightShiftStatus record{.active = false, .enabled = true, .startHour = 22, .endHour = 7};
    int setActiveCalls = 0;

    Result<void> load() override;
    std::optional<bool> supported() override { return isSupported; }
    std::optional<NightShiftStatus> status() override;
    // The method always counts as present; a refusal is simulated by setActive returning false.
    bool respondsToSetActive() override { return true; }
    bool setActive(bool active) override;
};

// Holds preference values in memory under domain, key and host, and passes requests to end an
// application on to the simulated workspace. Failed synchronisation and managed keys are set up
// per domain or per key.
class SimHostPreferences final : public HostPreferences {
public:
    explicit SimHostPreferences(SimWorkspace& workspace) : workspace_(workspace) {}

    using Key = std::tuple<std::string, std::string, PreferencesHost>;
    std::map<Key, PlistValue> values;
    std::set<std::string> failingSynchronize;  // domains whose synchronisation fails
    // (domain, key) pairs an administrator manages: writes to them are accepted and ignored.
    std::set<std::pair<std::string, std::string>> managedKeys;
    // Keyed by file path and separate from the values above: changing a preference does not alter
    // a property list, or the other way round.
    std::map<std::string, PlistValue::Dictionary> propertyLists;
    // Each request in order, repeats included, whether or not the application was running.
    std::vector<std::string> terminated;

    std::optional<PlistValue> value(const std::string& domain, const std::string& key,
                                    PreferencesHost host) override;
    void setValue(const std::string& domain, const std::string& key, PreferencesHost host,
                  PlistValue value) override;
    void removeValue(const std::string& domain, const std::string& key, PreferencesHost host) override;
    bool synchronize(const std::string& domain, PreferencesHost host) override;
    int terminateApplications(const std::string& bundleIdentifier) override;
    std::optional<PlistValue::Dictionary> systemPropertyList(const std::string& path) override;

private:
    SimWorkspace& workspace_;
};

// Serves both the statistics and the power source ports from fixed figures. Nothing advances by
// itself, so a reader that compares two samples sees no change until a test raises the counters.
class SimHostStatistics final : public HostStatistics, public PowerSources {
public:
    // The ticks add up to 20000, of which user and system take 6000, so a load computed from these
    // totals is 30%. Setting this to nothing makes the query fail.
    std::optional<CPULoadTicks> cpu = CPULoadTicks{.user = 4000, .system = 2000, .idle = 14000, .nice = 0};
    std::uint64_t page = 16384;
    // Counts are in pages, not bytes: 80000 wired pages of 16384 bytes are 1310720000 bytes. A
    // test that changes the page size therefore changes every amount derived from them.
    std::optional<VMPageCounts> vm =
        VMPageCounts{.active = 300000, .inactive = 100000, .wired = 80000, .compressor = 20000};
    // 16 GiB in bytes, which is 1048576 pages of the default size.
    std::uint64_t memory = 17179869184ULL;
    std::vector<PlistValue::Dictionary> accelerators{{{"Device Utilization %", PlistValue(12)}}};
    std::optional<std::string> graphicsName = "Apple M3";
    std::optional<std::string> hostName = "Quorvantile's MacBook Pro";
    std::map<std::string, std::string> sysctl{{"machdep.cpu.brand_string", "Apple M3"},
                                              {"hw.model", "Mac15,3"}};
    OperatingSystemVersion version{15, 2, 0};
    std::optional<VolumeCapacities> volume = VolumeCapacities{494384795648, 200000000000, 180000000000};
    // An empty list is a successful answer with no interfaces, while nothing at all is a failure.
    // The loopback entry lets a test check whether a caller leaves it out of its totals.
    std::optional<std::vector<InterfaceCounters>> interfaces =
        std::vector<InterfaceCounters>{{"lo0", 1000, 1000}, {"en0", 5000000, 1000000}};
    // A charge of 82 out of 100, with 254 minutes left, or 4 hours 14 minutes. An empty list
    // stands for a Mac without a battery.
    std::vector<PlistValue::Dictionary> batteries{{{"Type", PlistValue("InternalBattery")},
                                                   {"Current Capacity", PlistValue(82)},
                                                   {"Max Capacity", PlistValue(100)},
                                                   {"Is Charging", PlistValue(false)},
                                                   {"Time to Empty", PlistValue(254)}}};

    Result<CPULoadTicks> cpuLoadTicks() override;
    Result<std::uint64_t> pageSize() override { return page; }
    Result<VMPageCounts> vmPageCounts() override;
    std::uint64_t physicalMemory() override { return memory; }
    Result<std::vector<PlistValue::Dictionary>> acceleratorStatistics() override { return accelerators; }
    std::optional<std::string> defaultGraphicsDeviceName() override { return graphicsName; }
    std::optional<std::string> hostLocalizedName() override { return hostName; }
    std::optional<std::string> sysctlString(const std::string& name) override;
    OperatingSystemVersion operatingSystemVersion() override { return version; }
    Result<VolumeCapacities> startupVolumeCapacities() override;
    Result<std::vector<InterfaceCounters>> interfaceCounters() override;
    std::vector<PlistValue::Dictionary> powerSources() override { return batteries; }
};

// Separates two kinds of failure: without a connection the call returns an error and counts
// nothing, while a refused request is counted and returns its status.
class SimPowerManagement final : public PowerManagement {
public:
    bool hasConnection = true;
    int sleepStatus = 0;  // non-zero: the request is refused
    int sleepRequests = 0;
    // Set by a successful request and never cleared here, so a test wakes the Mac by resetting it.
    bool isAsleep = false;

    Result<int> sleepSystem() override;
};

class SimUserAccounts final : public UserAccounts {
public:
    std::string fullName = "Ada Lovelace";
    std::string name = "ada";
    // Group names and membership are kept apart: this map only turns a name into a number. The
    // user counts as an administrator because 80 also appears in memberOf; taking it out there
    // makes a standard user.
    std::map<std::string, std::uint32_t> groups{{"admin", 80}, {"staff", 20}};
    std::vector<std::uint32_t> memberOf{20, 80};

    std::string fullUserName() override { return fullName; }
    std::string userName() override { return name; }
    std::optional<std::uint32_t> groupId(const std::string& group) override;
    std::vector<std::uint32_t> supplementaryGroups() override { return memberOf; }
};

// Every part, and the two system tools that act on them.
class SimSystemSettings {
public:
    static constexpr const char* kFirewallTool = "/usr/libexec/ApplicationFirewall/socketfilterfw";
    static constexpr const char* kLockTool =
        "/System/Library/CoreServices/Menu Extras/User.menu/Contents/Resources/CGSession";

    // The workspace must outlive this object, because the preferences keep a reference to it. The
    // process table receives the two tools during construction.
    SimSystemSettings(SimWorkspace& workspace, SimProcesses& processes);

    // The order has to match the fields of SystemControlPorts. The host statistics are not part of
    // this set and are handed out separately through the host field.
    SystemControlPorts controls() {
        return {audio, displays, wifi, bluetooth, nightShift, preferences, power, users, multitouch, pointer};
    }

    SimAudio audio;
    SimDisplays displays;
    SimWiFi wifi;
    SimBluetooth bluetooth;
    SimNightShift nightShift;
    SimHostPreferences preferences;
    SimHostStatistics host;
    SimPowerManagement power;
    SimUserAccounts users;
    SimMultitouch multitouch;
    SimPointerEvents pointer;
    // What the firewall tool reports (its property list is preferences.propertyLists).
    bool firewallEnabled = true;
    // Independent of the firewall's main switch: the tool reports each flag as it stands, so
    // stealth mode can read as on while the firewall is off.
    bool firewallStealthEnabled = false;
    bool isScreenLocked = false;

private:
    void installTools(SimProcesses& processes);
};

}  // namespace qvt::sim
