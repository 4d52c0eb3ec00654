#include <gtest/gtest.h>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

class SettingsRequests : public ::testing::Test {
protected:
    void SetUp() override { harness.launch(); }

    BridgeResponse update(std::string path, JSONValue value) {
        return harness.send("settings.update",
                            JSONValue::Object{{"path", std::move(path)}, {"value", std::move(value)}});
    }

    test::AppHarness harness;
};

TEST_F(SettingsRequests, TheSnapshotCarriesEveryKeyWithNumbersAsNumbers) {
    BridgeResponse response = harness.send("settings.snapshot");
    ASSERT_TRUE(response.ok);
    const JSONValue::Object& json = *response.result;
    std::vector<std::string> keys;
    for (const auto& [key, value] : json) {
        keys.push_back(key);
        EXPECT_TRUE(value.asObject()) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"about", "calendar", "dock", "hotkeys", "start", "taskbar",
                                              "trackpad", "tray"}));
    const JSONValue* middleClick = json.at("trackpad").find("middleClick");
    ASSERT_TRUE(middleClick);
    EXPECT_EQ(middleClick->find("maxDurationMs")->asNumber(), 240.0);
    EXPECT_EQ(json.at("about"),
              JSONValue(JSONValue::Object{
                  {"version", "1.0.0"}, {"build", "1"}, {"bundleId", "com.quorvantile.macos"}}));
    EXPECT_EQ(*json.at("taskbar").find("combineMode"), JSONValue("never"));
    EXPECT_EQ(JSONValue(json),
              JSONValue(AppDelegate::settingsSnapshotPayload(harness.settingsStore->snapshot())));
}

TEST_F(SettingsRequests, AnAcceptedUpdateRelaysOutTellsEveryViewAndAnswersTheNewSettings) {
    auto other = harness.addWebView();
    BridgeResponse response = update("taskbar.size", "large");
    ASSERT_TRUE(response.ok) << response.error->message;
    EXPECT_EQ(*response.result->at("taskbar").find("size"), JSONValue("large"));
    EXPECT_EQ(harness.settingsStore->payload().taskbar.size, TaskbarSize::large);
    EXPECT_EQ(harness.coordinator->calls,
              (std::vector<std::string>{"relayoutWindows", "updateTaskbarAutoHide"}));
    for (const auto& view : {harness.view, other}) {
        auto changed = test::events(*view, "settings.changed");
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].payload, response.result);
    }
    // The change event reaches the requesting view before its answer.
    auto delivered = test::deliveries(*harness.view);
    EXPECT_EQ(delivered.front().kind, "qvt:event");
    EXPECT_EQ(delivered.back().kind, "qvt:response");
}

struct RefusalCase {
    const char* name;
    std::optional<JSONValue::Object> payload;
    BridgeError error;
};

TEST_F(SettingsRequests, RefusedUpdatesChangeNothingAndSayWhy) {
    const BridgeError missingPath{"invalid_payload", "Missing path"};
    const BridgeError missingValue{"invalid_payload", "Missing value"};
    const BridgeError unsupported{"invalid_payload", "Unsupported settings update"};
    const std::vector<RefusalCase> cases = {
        {"no payload", std::nullopt, missingPath},
        {"empty payload", JSONValue::Object{}, missingPath},
        {"no path", JSONValue::Object{{"value", true}}, missingPath},
        {"path not a string", JSONValue::Object{{"path", 3}, {"value", true}}, missingPath},
        {"path null", JSONValue::Object{{"path", nullptr}, {"value", true}}, missingPath},
        {"no value", JSONValue::Object{{"path", "taskbar.autoHide"}}, missingValue},
        {"null value", JSONValue::Object{{"path", "taskbar.autoHide"}, {"value", nullptr}}, unsupported},
        {"string for a bool", JSONValue::Object{{"path", "taskbar.autoHide"}, {"value", "true"}},
         unsupported},
        {"unknown path", JSONValue::Object{{"path", "taskbar.colour"}, {"value", "red"}}, unsupported},
        {"path in capitals", JSONValue::Object{{"path", "Taskbar.autoHide"}, {"value", true}}, unsupported},
        {"enum in capitals", JSONValue::Object{{"path", "taskbar.theme"}, {"value", "Retro"}}, unsupported},
        {"whole section", JSONValue::Object{{"path", "trackpad.middleClick"}, {"value", JSONValue::Object{}}},
         unsupported},
    };
    const SettingsPayload before = harness.settingsStore->payload();
    for (const auto& c : cases) {
        BridgeResponse response = harness.send("settings.update", c.payload);
        EXPECT_FALSE(response.ok) << c.name;
        EXPECT_EQ(response.error, c.error) << c.name;
        EXPECT_FALSE(response.result) << c.name;
    }
    EXPECT_EQ(harness.settingsStore->payload(), before);
    EXPECT_TRUE(harness.coordinator->calls.empty());
    EXPECT_TRUE(test::events(*harness.view, "settings.changed").empty());
}

TEST_F(SettingsRequests, AnUpdateThatCannotBeSavedIsReportedAndNotAnnounced) {
    harness.mac.preferences.failWrites(kStandardDefaultsDomain, true);
    BridgeResponse response = update("taskbar.alignment", "left");
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, (BridgeError{"save_failed", "Settings could not be saved"}));
    EXPECT_EQ(harness.settingsStore->payload().taskbar.alignment, TaskbarAlignment::center);
    EXPECT_TRUE(test::events(*harness.view, "settings.changed").empty());
    EXPECT_TRUE(harness.coordinator->calls.empty());
}

TEST_F(SettingsRequests, TheDockFollowsItsSettingAfterEveryUpdate) {
    ASSERT_TRUE(harness.app->dockIntegrationController().overrideState());
    ASSERT_TRUE(update("dock.hideDockOnLaunch", false).ok);
    EXPECT_FALSE(harness.app->dockIntegrationController().overrideState());
    EXPECT_TRUE(harness.dockPreferences().empty()) << "the Dock is back as it was: no keys of its own";

    ASSERT_TRUE(update("dock.hideDockOnLaunch", true).ok);
    EXPECT_TRUE(harness.app->dockIntegrationController().overrideState());
    EXPECT_EQ(*harness.dockPreferences().at("autohide").asBool(), true);

    // The user shows the Dock by hand; any later update hides it again.
    ASSERT_TRUE(harness.mac.preferences.setValue(sim::kDockDomain, "autohide", PlistValue(false)));
    ASSERT_TRUE(update("calendar.showSeconds", true).ok);
    EXPECT_EQ(*harness.dockPreferences().at("autohide").asBool(), true);
}

}  // namespace
}  // namespace qvt
