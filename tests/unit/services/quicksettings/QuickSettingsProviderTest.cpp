/*
 * Drives a QuickSettingsProvider against a simulated Mac and checks both directions: what a
 * snapshot reports from the system, and what a setter changes in it. A test alters the simulated
 * hardware, preferences or tools, calls the provider and compares. Time and queues belong to the
 * simulated runtime, so deferred work waits until a test advances the clock or runs it until idle.
 * The provider keeps state between calls, such as earlier counters, the last display asked for and
 * the cached firewall answer, so the order of snapshots within a test matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/sim/SimMac.h"
#include "services/quicksettings/QuickSettingsProvider.h"

namespace qvt {
namespace {

// GoogleTest builds a new fixture for each test, so counters, caches and the remembered display do
// not carry over from one test to the next.
class QuickSettingsProviderTest : public ::testing::Test {
protected:
    // Must be declared before the provider, which is built from its parts: members are destroyed
    // in reverse order, so the fixture lets go of the provider first.
    sim::SimMac mac;
    // The same host object fills two of the dependencies. The last argument is the monitoring
    // interval in seconds, and the monitoring tests below count on it being 2.
    std::shared_ptr<QuickSettingsProvider> provider = QuickSettingsProvider::create(
        {mac.runtime, mac.log, mac.system.host, mac.system.host, mac.system.controls(), mac.processes}, 2.0);

    // Moves the processor counters and then the clock, so work that falls due during the advance
    // already sees the new ticks. Each call adds 100 busy ticks out of 400, which gives a usage of
    // 100 / 400 = 25 percent however often it is called.
    void advanceTicks(double by) {
        mac.system.host.cpu->user += 100;
        mac.system.host.cpu->idle += 300;
        mac.runtime.advance(by);
    }
    // Gives the total since the fixture was built, not the runs since the last check, so the
    // expected values in a test add up: 2 after the first query and 4 after the second.
    int firewallToolRuns() const {
        int runs = 0;
        for (const auto& call : mac.processes.invocations())
            runs += call.path == sim::SimSystemSettings::kFirewallTool;
        return runs;
    }
};

// Processor use and network rates are differences between two samples, so the first snapshot can
// only store a baseline. It must say absent rather than 0, which would look like an idle machine.
TEST_F(QuickSettingsProviderTest, TheFirstSnapshotHasNoRatesAndTheSecondHasThem) {
    QuickSettingsSnapshot first = provider->snapshot();
    EXPECT_EQ(first.cpuUsagePercent, std::nullopt);
    EXPECT_EQ(first.networkDownloadBps, std::nullopt);
    EXPECT_EQ(first.networkUploadBps, std::nullopt);

    advanceTicks(2.0);
    (*mac.system.host.interfaces)[1].bytesIn += 4000;
    // The rate is 4000 new bytes over 2 seconds, which is 2000 per second. Upload did not move,
    // and with a baseline present that is a real 0 and no longer absent.
    QuickSettingsSnapshot second = provider->snapshot();
    EXPECT_EQ(second.cpuUsagePercent, 25.0);
    EXPECT_EQ(second.networkDownloadBps, 2000.0);
    EXPECT_EQ(second.networkUploadBps, 0.0);
}

TEST_F(QuickSettingsProviderTest, ReadsEverySourceOfTheSimulatedMac) {
    // The status text exists only while Night Shift is active, so it has to be switched on before
    // the snapshot for the schedule's end time to be reported.
    mac.system.nightShift.record.active = true;
    QuickSettingsSnapshot s = provider->snapshot();
    EXPECT_EQ(s.wifiOn, true);
    EXPECT_EQ(s.wifiSSID, "Quorvantile Lab");
    EXPECT_EQ(s.bluetoothOn, true);
    EXPECT_EQ(s.volume, 50.0);
    // Brightness is held as a float, in which 0.7 has no exact value, so this needs a tolerance.
    // The volume of one half is exact and can be compared directly.
    EXPECT_NEAR(*s.brightness, 70.0, 1e-4);
    EXPECT_EQ(s.nightShiftStatusText, "Until 07:00");
    EXPECT_EQ(s.batteryPercent, 82.0);
    EXPECT_EQ(s.batteryTimeRemainingMinutes, 254);
    // This is 8192000000 of 17179869184 bytes, about 47.68 percent. The total is a power of two,
    // so the division loses nothing and exact comparison works.
    EXPECT_EQ(s.memoryUsagePercent, 500000.0 * 16384 / 17179869184.0 * 100);
    EXPECT_EQ(s.gpuUsagePercent, 12.0);
    EXPECT_EQ(s.cpuName, "Apple M3");
    EXPECT_EQ(s.osVersion, "macOS 15.2");
    EXPECT_EQ(s.displayName, "Built-in Retina Display");
    EXPECT_EQ(s.displayWidth, 3024);
    EXPECT_EQ(s.displayRefreshRate, 120.0);
}

// Takes several sources away at once and checks that each costs the snapshot its own fields alone,
// so one failed reading never spoils the rest.
TEST_F(QuickSettingsProviderTest, MissingSourcesLeaveOnlyTheirFieldsAbsent) {
    mac.system.wifi.hasWiFiInterface = false;
    mac.system.bluetooth.hasController = false;
    // Bluetooth state has two sources, the controller and the preference functions, so both are
    // taken away here.
    mac.system.bluetooth.preferenceFunctionsLoaded = false;
    mac.system.audio.device.reset();
    mac.system.nightShift.loadFailure = "class_missing";
    mac.system.host.batteries.clear();
    mac.system.host.sysctl.erase("machdep.cpu.brand_string");
    // A rate of 0 means the display states none. It must come out as absent, while the width of
    // the same display is still reported.
    mac.system.displays.displays[0].refreshRate = 0.0;
    QuickSettingsSnapshot s = provider->snapshot();
    EXPECT_EQ(s.wifiOn, std::nullopt);
    EXPECT_EQ(s.bluetoothOn, std::nullopt);
    EXPECT_EQ(s.volume, std::nullopt);
    EXPECT_EQ(s.nightShiftActive, std::nullopt);
    EXPECT_EQ(s.batteryPercent, std::nullopt);
    // Without the processor's brand string the name falls back to the model identifier instead of
    // going absent.
    EXPECT_EQ(s.cpuName, "Mac15,3");
    EXPECT_EQ(s.displayRefreshRate, std::nullopt);
    EXPECT_EQ(s.displayWidth, 3024);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "CBBlueLightClient class missing"));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Audio device unavailable"));
}

// Walks the lookup order step by step on one set of preferences. Each snapshot depends on the
// values left by the steps before it, so the steps cannot be reordered.
TEST_F(QuickSettingsProviderTest, FocusIsReadFromTheFirstDomainAndHostThatSaySo) {
    auto& prefs = mac.system.preferences;
    EXPECT_EQ(provider->snapshot().focusActive, false);
    prefs.removeValue("com.apple.notificationcenterui", "doNotDisturb", PreferencesHost::current);
    EXPECT_EQ(provider->snapshot().focusActive, std::nullopt);
    // With nothing left in the first domain the second one decides, and the integer 1 counts as
    // true.
    prefs.setValue("com.apple.controlcenter", "doNotDisturb", PreferencesHost::any, PlistValue(1));
    EXPECT_EQ(provider->snapshot().focusActive, true);
    prefs.setValue("com.apple.notificationcenterui", "doNotDisturb", PreferencesHost::current,
                   PlistValue("yes"));
    EXPECT_EQ(provider->snapshot().focusActive, true) << "a string is not usable";
    // The first domain now has a usable value for any host. Its false beats the 1 still stored in
    // the second domain, so domains are searched in order, with both hosts tried before moving on.
    prefs.setValue("com.apple.notificationcenterui", "doNotDisturb", PreferencesHost::any, PlistValue(false));
    EXPECT_EQ(provider->snapshot().focusActive, false);
}

TEST_F(QuickSettingsProviderTest, AGivenDisplayIsRememberedForLaterSnapshots) {
    // The spaces around the name check trimming, and the missing refresh rate has to stay absent
    // in the snapshot.
    sim::SimDisplayHardware external{.id = 5,
                                     .name = " Studio Display ",
                                     .builtin = false,
                                     .vendor = 1552,
                                     .model = 9,
                                     .width = 5120,
                                     .height = 2880,
                                     .refreshRate = std::nullopt,
                                     .brightness = 0.3f};
    mac.system.displays.displays.push_back(external);
    EXPECT_EQ(provider->snapshot(5).displayName, "Studio Display");
    // No display is passed, so the provider falls back on display 5 from the call before. Its
    // width of 5120, not 3024, shows which display was read.
    QuickSettingsSnapshot later = provider->snapshot();
    EXPECT_EQ(later.displayWidth, 5120);
    EXPECT_NEAR(*later.brightness, 30.0, 1e-4);
    EXPECT_EQ(later.displayRefreshRate, std::nullopt);
    // An identifier that matches no display gives absent fields; it does not fall back to the
    // remembered display or the built-in one.
    QuickSettingsSnapshot none = provider->snapshot(0);
    EXPECT_EQ(none.displayName, std::nullopt);
    EXPECT_EQ(none.displayWidth, std::nullopt);
}

TEST_F(QuickSettingsProviderTest,
       TheFirewallListAnswersAtOnceAndTheToolIsRunOffTheMainQueueAtMostEveryTenSeconds) {
    EXPECT_EQ(provider->snapshot().firewallEnabled, std::nullopt) << "the tool's answer comes later";
    mac.runtime.runUntilIdle();
    // One refresh runs the tool twice, for the firewall state and for stealth mode, so the count
    // goes up in twos.
    EXPECT_EQ(firewallToolRuns(), 2);
    QuickSettingsSnapshot cached = provider->snapshot();
    EXPECT_EQ(cached.firewallEnabled, true);
    EXPECT_EQ(cached.firewallStealthEnabled, false);
    mac.system.firewallEnabled = false;
    // Nine seconds is inside the ten-second limit. The firewall is already off, but the cached
    // true is still returned and the tool is left alone.
    mac.runtime.advance(9.0);
    EXPECT_EQ(provider->snapshot().firewallEnabled, true);
    EXPECT_EQ(firewallToolRuns(), 2);
    mac.runtime.advance(1.5);
    // At 10.5 seconds the answer is stale. This call only starts the refresh; the new answer
    // arrives when the queues run, so it is read by a later snapshot.
    provider->snapshot();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(firewallToolRuns(), 4);
    EXPECT_EQ(provider->snapshot().firewallEnabled, false);

    // Once the property list has the values they win over the tool's cached false, without running
    // any queue. A globalstate of 2 counts as enabled, like any other non-zero state the parser
    // accepts.
    mac.system.preferences.propertyLists["/Library/Preferences/com.apple.alf.plist"] = {
        {"globalstate", PlistValue(2)}, {"stealthenabled", PlistValue(true)}};
    QuickSettingsSnapshot listed = provider->snapshot();
    EXPECT_EQ(listed.firewallEnabled, true);
    EXPECT_EQ(listed.firewallStealthEnabled, true);
}

TEST_F(QuickSettingsProviderTest, WithoutTheFirewallToolTheFlagsAreAbsentWithoutWakingAnyQueue) {
    mac.processes.removeTool(sim::SimSystemSettings::kFirewallTool);
    // Taken before polling, so the later comparison shows whether a missing tool ever caused work
    // on the main queue.
    const std::size_t mainWork = mac.runtime.workItemsRun(mac.runtime.mainQueue());
    for (int poll = 0; poll < 3; ++poll) {
        QuickSettingsSnapshot snapshot = provider->snapshot();
        EXPECT_EQ(snapshot.firewallEnabled, std::nullopt);
        EXPECT_EQ(snapshot.firewallStealthEnabled, std::nullopt);
        mac.runtime.advance(6.0);
    }
    EXPECT_EQ(mac.runtime.workItemsRun(mac.runtime.mainQueue()), mainWork) << "no answer was sent back";
    EXPECT_EQ(firewallToolRuns(), 0);
    // A tool that appears is asked once the absent answer is ten seconds old.
    mac.processes.installTool(sim::SimSystemSettings::kFirewallTool, [](const auto&) {
        // The handler ignores its arguments, so every query gets this same text.
        return ProcessOutput{.exitStatus = 0, .standardOutput = "Firewall is enabled. (State = 1)"};
    });
    // The polls ran at 0, 6 and 12 seconds and the loop ended at 18. The poll at 12 renewed the
    // absent answer, so at 22 it is ten seconds old and the tool is looked for again.
    mac.runtime.advance(4.0);
    provider->snapshot();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(provider->snapshot().firewallEnabled, true);
}

// Here the tool exists but cannot be launched, unlike the test above. The flags end up absent in
// the same way, and the failure is logged.
TEST_F(QuickSettingsProviderTest, AFailingFirewallToolLeavesTheFlagsAbsent) {
    mac.processes.failLaunches(sim::SimSystemSettings::kFirewallTool, true);
    provider->snapshot();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(provider->snapshot().firewallEnabled, std::nullopt);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "socketfilterfw failed to run"));
}

TEST_F(QuickSettingsProviderTest, MonitoringReportsOnlyChangesOneIntervalApart) {
    std::vector<QuickSettingsSnapshot> reported;
    // The callback refers to the local vector, so the runtime must not be advanced once that
    // vector is gone.
    provider->start([&](const QuickSettingsSnapshot& s) { reported.push_back(s); });
    mac.runtime.runUntilIdle();  // the firewall tool's first answer
    mac.runtime.advance(1.9);
    EXPECT_TRUE(reported.empty());
    // Completes the two seconds. The report comes at the end of the interval, not when the
    // firewall's answer arrived.
    mac.runtime.advance(0.1);
    ASSERT_EQ(reported.size(), 1u) << "the processor reading and the firewall appeared";
    mac.runtime.advance(2.0);
    EXPECT_EQ(reported.size(), 1u) << "nothing changed";
    mac.system.audio.elements[0] = 0.8f;
    mac.runtime.advance(2.0);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NEAR(*reported.back().volume, 80.0, 1e-4);
    provider.reset();
    mac.runtime.advance(10.0);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(QuickSettingsProviderTest, MonitoringKeepsQuietWhileReadingsChangeBelowWhatIsShown) {
    std::vector<QuickSettingsSnapshot> reported;
    mac.system.audio.elements[0] = 0.5f;
    provider->start([&](const QuickSettingsSnapshot& s) { reported.push_back(s); });
    mac.runtime.runUntilIdle();
    // Each step uses the same tick ratio, so processor use stays at 25 percent and only the volume
    // can cause a further report.
    advanceTicks(2.0);
    ASSERT_EQ(reported.size(), 1u) << "the processor reading and the firewall appeared";
    mac.system.audio.elements[0] = 0.502f;
    advanceTicks(2.0);
    EXPECT_EQ(reported.size(), 1u) << "50.2 % shows as 50 %";
    mac.system.audio.elements[0] = 0.506f;
    advanceTicks(2.0);
    ASSERT_EQ(reported.size(), 2u) << "50.6 % shows as 51 %";
    // Rounding only decides whether to report. The snapshot handed over keeps the unrounded 50.6.
    EXPECT_NEAR(*reported.back().volume, 50.6, 1e-3);
    mac.system.audio.elements[0] = 0.508f;
    advanceTicks(2.0);
    EXPECT_EQ(reported.size(), 2u) << "50.8 % shows as the 51 % last reported";
}

TEST_F(QuickSettingsProviderTest, VolumeIsClampedAndWrittenToEveryElementThatHasOne) {
    struct Case {
        const char* name;
        double level;
        float expected;
    };
    const Case cases[] = {{"over", 150, 1.0f},
                          {"under", -5, 0.0f},
                          {"NaN", std::numeric_limits<double>::quiet_NaN(), 0.0f},
                          {"plain", 35, 0.35f}};
    // Replaces the single element 0 by two separate channels, so a level has to be written to
    // both.
    mac.system.audio.elements = {{1, 0.5f}, {2, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(provider->setVolume(c.level)) << c.name;
        EXPECT_FLOAT_EQ(mac.system.audio.elements[1], c.expected) << c.name;
        EXPECT_FLOAT_EQ(mac.system.audio.elements[2], c.expected) << c.name;
    }
    mac.system.audio.failingWrites = {1};
    EXPECT_TRUE(provider->setVolume(10)) << "one channel is enough";
    // Setting the volume fails only when no element accepts the write, or when there is no device
    // at all.
    mac.system.audio.failingWrites = {1, 2};
    EXPECT_FALSE(provider->setVolume(10));
    mac.system.audio.device.reset();
    EXPECT_FALSE(provider->setVolume(10));
}

TEST_F(QuickSettingsProviderTest, BrightnessOnAnExternalDisplayGoesThroughItsServiceAndIsRemembered) {
    mac.system.displays.displays.push_back(
        {.id = 7, .builtin = false, .vendor = 4, .model = 8, .brightness = 0.2f});
    EXPECT_TRUE(provider->setBrightness(64, 7));
    EXPECT_FLOAT_EQ(mac.system.displays.find(7)->brightness, 0.64f);
    // Setting the brightness also makes display 7 the remembered one, so a snapshot without an
    // identifier reads back its 64 percent.
    EXPECT_NEAR(*provider->snapshot().brightness, 64.0, 1e-4);
    mac.system.displays.find(7)->hasIOService = false;
    EXPECT_FALSE(provider->setBrightness(10, 7));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Display brightness set failed for displayID 7"));
    // Not-a-number is treated as 0 and written as such, so the call succeeds and display 1 goes
    // dark. The failure on display 7 does not affect it.
    EXPECT_TRUE(provider->setBrightness(std::numeric_limits<double>::quiet_NaN(), 1));
    EXPECT_EQ(mac.system.displays.find(1)->brightness, 0.0f);
}

// A setter returns true only if the change can be seen afterwards; an accepted request is not
// enough.
TEST_F(QuickSettingsProviderTest, RadiosReportWhetherTheChangeTookEffect) {
    EXPECT_TRUE(provider->setWiFiPower(false));
    EXPECT_FALSE(mac.system.wifi.powerOn);
    mac.system.wifi.refusePower = "Operation not permitted";
    EXPECT_FALSE(provider->setWiFiPower(true));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Failed to set Wi-Fi power: Operation not permitted"));

    EXPECT_TRUE(provider->setBluetoothPower(false));
    EXPECT_EQ(mac.system.bluetooth.powerState, 0);
    // The preference function still reports the old state: the controller decides.
    mac.system.bluetooth.preferenceStateOverride = 0;
    EXPECT_TRUE(provider->setBluetoothPower(true));
    mac.system.bluetooth.preferenceStateOverride.reset();
    // The controller stays on although it was asked to go off, so the call must report failure.
    mac.system.bluetooth.controllerFollowsRequests = false;
    EXPECT_FALSE(provider->setBluetoothPower(false));
}

TEST_F(QuickSettingsProviderTest, FocusOffClearsBothDomainsOnBothHostsAndRestartsTheAgents) {
    mac.workspace.installApp(
        {.name = "NotificationCenter", .bundleIdentifier = "com.apple.notificationcenterui"});
    mac.workspace.launchApp("com.apple.notificationcenterui");
    EXPECT_TRUE(provider->setFocus(true));
    auto& prefs = mac.system.preferences;
    // Plants an end time in the second domain, so that switching Focus off has a leftover to
    // remove.
    prefs.setValue("com.apple.controlcenter", "doNotDisturbUntil", PreferencesHost::any, PlistValue(1));
    EXPECT_TRUE(provider->setFocus(false));
    for (const char* domain : QuickSettingsProvider::kFocusDomains) {
        for (auto host : {PreferencesHost::current, PreferencesHost::any}) {
            EXPECT_EQ(prefs.value(domain, "doNotDisturb", host), PlistValue(false));
            EXPECT_EQ(prefs.value(domain, "doNotDisturbDate", host), std::nullopt);
            EXPECT_EQ(prefs.value(domain, "doNotDisturbUntil", host), std::nullopt);
        }
    }
    // The list has not been cleared since the fixture was built, so this counts the agents ended
    // by both calls, on and off.
    EXPECT_EQ(prefs.terminated.size(), 4u);
    EXPECT_FALSE(mac.workspace.isRunning("com.apple.notificationcenterui"));

    prefs.terminated.clear();
    // Synchronising now fails for both domains. The result follows the value read back, while
    // restarting the agents depends on a successful store.
    prefs.failingSynchronize = {"com.apple.notificationcenterui", "com.apple.controlcenter"};
    EXPECT_TRUE(provider->setFocus(true)) << "the read-back shows the change";
    EXPECT_TRUE(prefs.terminated.empty()) << "nothing was stored, nobody is restarted";
}

TEST_F(QuickSettingsProviderTest, FocusStoredButNotTakenIsAFailure) {
    // A managed Mac keeps Focus off: the writes synchronise, yet the state reads back off.
    auto& prefs = mac.system.preferences;
    prefs.setValue("com.apple.notificationcenterui", "doNotDisturb", PreferencesHost::current,
                   PlistValue(false));
    // Set after the value above, so that the stored false is the one that stays in force.
    prefs.managedKeys = {{"com.apple.notificationcenterui", "doNotDisturb"}};
    EXPECT_FALSE(provider->setFocus(true));
    EXPECT_EQ(provider->snapshot().focusActive, false);
}

TEST_F(QuickSettingsProviderTest, NightShiftIsSetAndConfirmedByItsStatus) {
    EXPECT_TRUE(provider->setNightShift(true));
    EXPECT_TRUE(mac.system.nightShift.record.active);
    // The request is refused from here on. The 0 in the logged text is the requested state, off.
    mac.system.nightShift.followsSetActive = false;
    EXPECT_FALSE(provider->setNightShift(false));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Night Shift setActive(0) returned false"));
    mac.system.nightShift.isSupported = false;
    EXPECT_FALSE(provider->setNightShift(true));
}

}  // namespace
}  // namespace qvt
