/*
 * Applies the system section of a scenario and reads the values back from the simulated devices,
 * preferences and services that hold them. The keys do not share one form of storage: some are
 * scaled, some become numbers or flags, and one becomes a preference. A second test checks that
 * parse refuses unusable values with an exact message.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

TEST(SimScenarioSystem, TheSystemSectionSetsWhatTheQuickSettingsShow) {
    auto scenario = SimScenario::parse(R"({"scenario": 1, "system": {
        "volume": 35, "brightness": 80.5, "wifiOn": true, "wifiNetwork": "Home", "bluetoothOn": false,
        "focus": true, "nightShift": true, "firewall": false, "battery": 64}})");
    ASSERT_TRUE(scenario) << scenario.error().message;
    SimMac mac;
    ASSERT_TRUE(scenario->applyTo(mac));
    // The scenario counts volume and brightness from 0 to 100 and the devices from 0 to 1, so 35
    // becomes 0.35 and 80.5 becomes 0.805.
    EXPECT_FLOAT_EQ(mac.system.audio.elements[0], 0.35f);
    EXPECT_FLOAT_EQ(mac.system.displays.displays[0].brightness, 0.805f);
    EXPECT_EQ(mac.system.wifi.networkName, "Home");
    EXPECT_EQ(mac.system.bluetooth.powerState, 0);
    // Focus is stored as a preference of the current host, so the lookup must name that host.
    EXPECT_EQ(mac.system.preferences.value("com.apple.notificationcenterui", "doNotDisturb",
                                           PreferencesHost::current),
              PlistValue(true));
    EXPECT_TRUE(mac.system.nightShift.record.active);
    EXPECT_FALSE(mac.system.firewallEnabled);
    // Unlike volume, the charge keeps its scale: 64 stays 64.
    EXPECT_EQ(mac.system.host.batteries[0].at("Current Capacity"), PlistValue(64));

    // false in place of a number means a Mac without a battery. It is the one boolean accepted
    // here, since true is refused in the test below.
    auto desktop = SimScenario::parse(R"({"scenario": 1, "system": {"battery": false}})");
    ASSERT_TRUE(desktop);
    SimMac other;
    ASSERT_TRUE(desktop->applyTo(other));
    EXPECT_TRUE(other.system.host.batteries.empty());
}

TEST(SimScenarioSystem, UnusableValuesNameTheirKey) {
    struct Case {
        const char* system;
        const char* message;
    };
    const Case cases[] = {
        {R"({"volume": 101})", "Scenario system.volume: must be a number from 0 to 100"},
        {R"({"brightness": "high"})", "Scenario system.brightness: must be a number from 0 to 100"},
        {R"({"wifiOn": 1})", "Scenario system.wifiOn: must be true or false"},
        {R"({"wifiNetwork": 3})", "Scenario system.wifiNetwork: must be a string"},
        {R"({"battery": true})", "Scenario system.battery: must be a number from 0 to 100"},
        {R"({"volumes": 3})", "Scenario system.volumes: unknown key"},
        {R"([])", "Scenario system: must be an object"},
    };
    for (const auto& c : cases) {
        // The case text is inserted as the value of system, which lets one case replace the whole
        // object with an array.
        auto scenario = SimScenario::parse(std::string(R"({"scenario": 1, "system": )") + c.system + "}");
        ASSERT_FALSE(scenario) << c.system;
        // Compares the whole message, so changing its wording means changing these cases too.
        EXPECT_EQ(scenario.error().message, c.message);
    }
}

}  // namespace
}  // namespace qvt::sim
