/*
 * Sends quick-settings requests through the bridge and checks the answered state, the simulated
 * hardware behind it and the "quickSettings.stateChanged" events. The fixture launches the
 * application and opens the quick-settings flyout, whose page receives those events. A successful
 * change answers with the state and broadcasts it. A change the system rejects answers with an
 * error and the state but broadcasts nothing, and a malformed request gets an error alone.
 */
#include <gtest/gtest.h>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Listed by topic, not by name, so the test sorts a copy before comparing. A new state key has to
// be added here and in the literal count of 27 in the test of failed changes.
const std::vector<std::string> kStateKeys = {"wifiOn",
                                             "wifiSSID",
                                             "bluetoothOn",
                                             "focusActive",
                                             "volume",
                                             "brightness",
                                             "nightShiftActive",
                                             "nightShiftStatusText",
                                             "batteryPercent",
                                             "batteryIsCharging",
                                             "batteryTimeRemainingMinutes",
                                             "cpuUsagePercent",
                                             "memoryUsagePercent",
                                             "gpuUsagePercent",
                                             "gpuName",
                                             "deviceName",
                                             "cpuName",
                                             "osVersion",
                                             "storageUsagePercent",
                                             "networkDownloadBps",
                                             "networkUploadBps",
                                             "displayName",
                                             "displayWidth",
                                             "displayHeight",
                                             "displayRefreshRate",
                                             "firewallEnabled",
                                             "firewallStealthEnabled"};

class QuickSettingsRequests : public ::testing::Test {
protected:
    // The flyout is opened before any request, because without a page showing the state there
    // would be no receiver for its events.
    void SetUp() override {
        harness.launch();
        follower = openQuickSettingsPage(harness);
        ASSERT_TRUE(follower);
    }

    // The page of the quick-settings flyout, opened: the state follows the pages on screen that show it.
    static std::shared_ptr<sim::SimWebView> openQuickSettingsPage(test::AppHarness& app) {
        if (!app.panels().open(WindowCase::quickSettings).ok()) return nullptr;
        app.mac.runtime.runUntilIdle();
        // The panel hands out its web view under a general type; in this harness it is a simulated
        // one, and the cast relies on that.
        return std::static_pointer_cast<sim::SimWebView>(app.panels().openPanelWebView(WindowCase::quickSettings));
    }

    // Counts from the moment the page opened, so a test expecting further events has to remember
    // the number before.
    std::size_t stateEvents() { return test::events(*follower, "quickSettings.stateChanged").size(); }

    test::AppHarness harness;
    std::shared_ptr<sim::SimWebView> follower;
    // Refers into harness and therefore has to be declared after it, since members are initialized
    // in the order of their declaration.
    sim::SimSystemSettings& system = harness.mac.system;
};

TEST_F(QuickSettingsRequests, TheStateCarriesAll27KeysWithAbsentReadingsAsNull) {
    // A Mac without a battery is the example of an absent reading: its keys must stay, with null
    // as their value.
    system.host.batteries.clear();
    BridgeResponse response = harness.send("quickSettings.state");
    ASSERT_TRUE(response.ok);
    std::vector<std::string> keys;
    // The result is walked in key order, which is why the expected names are sorted before the
    // comparison.
    for (const auto& [key, value] : *response.result) keys.push_back(key);
    std::vector<std::string> expected = kStateKeys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(response.result->at("batteryPercent"), JSONValue(nullptr));
    EXPECT_EQ(response.result->at("wifiSSID"), JSONValue("Quorvantile Lab"));
    EXPECT_EQ(response.result->at("displayWidth"), JSONValue(3024));
}

TEST_F(QuickSettingsRequests, SettersValidateTheirPayload) {
    struct Case {
        const char* method;
        std::optional<JSONValue::Object> payload;
        const char* message;
    };
    // The types have to match exactly: "50" is no number, and neither 1 nor "true" is a bool. A
    // missing payload gives the same message as a missing key.
    const Case cases[] = {
        {"quickSettings.setVolume", JSONValue::Object{{"value", "50"}}, "Missing value"},
        {"quickSettings.setVolume", std::nullopt, "Missing value"},
        {"quickSettings.setBrightness", JSONValue::Object{}, "Missing value"},
        {"quickSettings.setWifiPower", JSONValue::Object{{"enabled", 1}}, "Missing enabled"},
        {"quickSettings.setBluetoothPower", JSONValue::Object{{"enabled", "true"}}, "Missing enabled"},
        {"quickSettings.setFocus", std::nullopt, "Missing enabled"},
    };
    for (const auto& c : cases) {
        BridgeResponse response = harness.send(c.method, c.payload);
        EXPECT_FALSE(response.ok) << c.method;
        EXPECT_EQ(response.error->code, "invalid_payload") << c.method;
        EXPECT_EQ(response.error->message, c.message) << c.method;
        // A refused request carries no state, unlike a change that was tried and failed, which
        // answers with both error and state.
        EXPECT_FALSE(response.result) << c.method;
    }
    EXPECT_EQ(stateEvents(), 0u);
}

TEST_F(QuickSettingsRequests, AVolumeChangeAnswersAndBroadcastsTheFreshReading) {
    // The value 150 lies beyond the range of 0 to 100 and is limited, not refused: the device is
    // set to 1.0 and the reading comes back as 100.
    BridgeResponse response = harness.send("quickSettings.setVolume", JSONValue::Object{{"value", 150}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(system.audio.elements[0], 1.0f);
    EXPECT_EQ(response.result->at("volume"), JSONValue(100.0));
    auto events = test::events(*follower, "quickSettings.stateChanged");
    ASSERT_EQ(events.size(), 1u);
    // The broadcast has to equal the answer, so the asking page and the listening page show the
    // same volume.
    EXPECT_EQ(events[0].payload, response.result);
}

TEST_F(QuickSettingsRequests, AFailedChangeAnswersSetFailedWithTheStateAndSendsNoEvent) {
    struct Case {
        const char* method;
        JSONValue::Object payload;
        const char* message;
        // Breaks the one part of the simulated system the request needs, for example by removing
        // the audio device before the volume is set.
        std::function<void(sim::SimSystemSettings&)> breakIt;
    };
    const Case cases[] = {
        {"quickSettings.setVolume",
         {{"value", 20}},
         "Could not set output volume",
         [](auto& s) { s.audio.device.reset(); }},
        {"quickSettings.setBrightness",
         {{"value", 20}},
         "Could not set display brightness",
         [](auto& s) { s.displays.displays.clear(); }},
        {"quickSettings.setWifiPower",
         {{"enabled", false}},
         "Could not set Wi-Fi power",
         [](auto& s) { s.wifi.hasWiFiInterface = false; }},
        {"quickSettings.setBluetoothPower",
         {{"enabled", false}},
         "Could not set Bluetooth power",
         [](auto& s) { s.bluetooth.controllerFollowsRequests = false; }},
        {"quickSettings.setFocus",
         {{"enabled", true}},
         "Could not set Focus",
         [](auto& s) {
             // Focus is broken in both preference domains, by a failing synchronize and by managed
             // keys, so that neither domain can take the change.
             s.preferences.failingSynchronize = {"com.apple.notificationcenterui", "com.apple.controlcenter"};
             s.preferences.managedKeys = {{"com.apple.notificationcenterui", "doNotDisturb"},
                                          {"com.apple.controlcenter", "doNotDisturb"}};
         }},
        {"quickSettings.toggleNightShift",
         {},
         "Could not toggle Night Shift",
         [](auto& s) { s.nightShift.canReadStatus = false; }},
    };
    for (const auto& c : cases) {
        // Every case gets an application of its own, because the damage done by one breakIt would
        // otherwise reach the next.
        test::AppHarness fresh;
        fresh.launch();
        auto freshFollower = openQuickSettingsPage(fresh);
        ASSERT_TRUE(freshFollower) << c.method;
        // Breaking comes after launch and after the page has opened, so only the change itself
        // meets the fault.
        c.breakIt(fresh.mac.system);
        BridgeResponse response = fresh.send(c.method, c.payload);
        EXPECT_FALSE(response.ok) << c.method;
        EXPECT_EQ(response.error->code, "set_failed") << c.method;
        EXPECT_EQ(response.error->message, c.message) << c.method;
        // The state comes along with the error and is complete, so a page can put its control back
        // to the true value without asking again.
        ASSERT_TRUE(response.result) << c.method;
        EXPECT_EQ(response.result->size(), 27u) << c.method;
        EXPECT_TRUE(test::events(*freshFollower, "quickSettings.stateChanged").empty()) << c.method;
    }
}

TEST_F(QuickSettingsRequests, TheNightShiftToggleWithoutStatusCallsNothing) {
    // A toggle has to know the current status to choose its opposite. Without a status it must not
    // call setActive at all, which the call counter shows.
    system.nightShift.canReadStatus = false;
    harness.send("quickSettings.toggleNightShift");
    EXPECT_EQ(system.nightShift.setActiveCalls, 0);
    // Once the status can be read, the same request turns Night Shift from off to on.
    system.nightShift.canReadStatus = true;
    BridgeResponse response = harness.send("quickSettings.toggleNightShift");
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("nightShiftActive"), JSONValue(true));
}

TEST_F(QuickSettingsRequests, BluetoothAnswersTheRequestedFlagWhileTheReadingLags) {
    // The preference function confirms the change before the controller reports it.
    system.bluetooth.controllerFollowsRequests = false;
    // The preference reports off (0) while the controller still says on (1). Without this
    // confirmation the same lagging controller makes the request fail, as the Bluetooth case above
    // shows.
    system.bluetooth.preferenceStateOverride = 0;
    BridgeResponse response =
        harness.send("quickSettings.setBluetoothPower", JSONValue::Object{{"enabled", false}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(system.bluetooth.powerState, 1);
    // The answer follows the confirmed request, not the old reading, so the switch on the page
    // does not jump back. The broadcast carries the same flag.
    EXPECT_EQ(response.result->at("bluetoothOn"), JSONValue(false));
    EXPECT_EQ(test::events(*follower, "quickSettings.stateChanged").back().payload->at("bluetoothOn"),
              JSONValue(false));
}

TEST_F(QuickSettingsRequests, BrightnessFromASecondDisplayStaysSelected) {
    system.displays.displays.push_back({.id = 9,
                                        .name = "LG UltraFine",
                                        .builtin = false,
                                        .vendor = 7,
                                        .model = 3,
                                        .width = 3840,
                                        .height = 2160,
                                        .brightness = 0.1f});
    // The taskbar on display 9 asks; a page in no panel asks next, on no display.
    harness.mac.screens.setScreens({sim::SimScreens::make(9, {{0, 0}, {3840, 2160}}, 1)});
    // The change of screens is handled first, so that display 9 has a taskbar whose page can be
    // asked for.
    harness.mac.runtime.runUntilIdle();
    auto page = harness.taskbarView(9);
    ASSERT_TRUE(page);
    BridgeResponse set = harness.send("quickSettings.setBrightness", JSONValue::Object{{"value", 45}}, page);
    ASSERT_TRUE(set.ok);
    // The percentage becomes a fraction on the display the page belongs to: 45 gives 0.45, up from
    // 0.1.
    EXPECT_FLOAT_EQ(system.displays.find(9)->brightness, 0.45f);
    // A volume request from a page without a display still names the second display, so the
    // earlier choice has been remembered.
    BridgeResponse volume = harness.send("quickSettings.setVolume", JSONValue::Object{{"value", 10}});
    EXPECT_EQ(volume.result->at("displayName"), JSONValue("LG UltraFine"));
}

TEST_F(QuickSettingsRequests, MonitoringStartsWithTheTaskbarAndPublishesChanges) {
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.view);
    harness.mac.runtime.runUntilIdle();
    // The first two seconds take in the initial readings; events they cause are counted in before
    // and do not disturb the comparison.
    harness.mac.runtime.advance(2.0);
    std::size_t before = stateEvents();
    // The setting changes behind the application's back, with no request, so only monitoring can
    // notice it.
    system.wifi.powerOn = false;
    harness.mac.runtime.advance(2.0);
    auto events = test::events(*follower, "quickSettings.stateChanged");
    // Power and network name change together but arrive in one event, with the name as null once
    // Wi-Fi is off.
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().payload->at("wifiOn"), JSONValue(false));
    EXPECT_EQ(events.back().payload->at("wifiSSID"), JSONValue(nullptr));
}

}  // namespace
}  // namespace qvt
