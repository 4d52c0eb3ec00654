/*
 * Sends system and permission requests by name to a launched shell on a simulated Mac, then checks
 * both the answer and what it left behind, such as opened URLs, broadcast events and the sleep or
 * lock state. Failures are provoked by changing the simulated machine between requests, so the
 * order of steps inside a test matters. GoogleTest builds a new fixture for each test, so none of
 * those changes carry over. The AirDrop test also calls a handler directly, with a path of its
 * own.
 */
#include <gtest/gtest.h>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

class SystemRequests : public ::testing::Test {
protected:
    void SetUp() override { harness.launch(); }

    // Gives the payloads in the order they were sent, from the start of the test. Each such event
    // must have a payload, since it is dereferenced unchecked.
    std::vector<JSONValue> permissionEvents() {
        std::vector<JSONValue> out;
        for (const auto& e : test::events(*harness.view, "permission.changed")) out.emplace_back(*e.payload);
        return out;
    }
    static JSONValue permission(const char* kind, const char* status) {
        return JSONValue::Object{{"permission", kind}, {"status", status}};
    }

    test::AppHarness harness;
};

TEST_F(SystemRequests, PermissionPayloadsMustNameOneOfTheSixKindsExactly) {
    // The four ways to fail are no payload, no key, wrong letter case and a value that is not
    // text. They share one message, for both methods.
    for (auto payload : {std::optional<JSONValue::Object>{}, std::optional(JSONValue::Object{}),
                         std::optional(JSONValue::Object{{"permission", "Calendar"}}),
                         std::optional(JSONValue::Object{{"permission", 3}})}) {
        for (const char* method : {"permission.status", "permission.request"}) {
            BridgeResponse response = harness.send(method, payload);
            EXPECT_FALSE(response.ok);
            EXPECT_EQ(response.error->message, "Missing permission");
        }
    }
    BridgeResponse status =
        harness.send("permission.status", JSONValue::Object{{"permission", "screenRecording"}});
    EXPECT_EQ(JSONValue(*status.result), permission("screenRecording", "denied"));
}

TEST_F(SystemRequests, ARequestBroadcastsTheFinalStatusThenTheAnsweredOne) {
    BridgeResponse response =
        harness.send("permission.request", JSONValue::Object{{"permission", "screenRecording"}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(JSONValue(*response.result), permission("screenRecording", "denied"));
    // Both events are equal here because the status is denied before and after, so the count of
    // two is what shows that each was sent.
    EXPECT_EQ(permissionEvents(), (std::vector<JSONValue>{permission("screenRecording", "denied"),
                                                          permission("screenRecording", "denied")}));
}

TEST_F(SystemRequests, AnUndecidedCalendarAnswersNotDeterminedAndTheUsersAnswerFollows) {
    BridgeResponse response =
        harness.send("permission.request", JSONValue::Object{{"permission", "calendar"}});
    EXPECT_EQ(JSONValue(*response.result), permission("calendar", "notDetermined"));
    EXPECT_EQ(permissionEvents(), (std::vector<JSONValue>{permission("calendar", "notDetermined")}));
    // The request was answered before the user decided, so the decision reaches the view only as a
    // later event, once the runtime has run.
    harness.mac.calendar.answerAccessPrompt(CalendarAuthorization::fullAccess);
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(permissionEvents().back(), permission("calendar", "granted"));
}

TEST_F(SystemRequests, OpenSettingsTriesPermissionsFirstThenPanes) {
    BridgeResponse disk = harness.send("system.openSettings", JSONValue::Object{{"pane", "fullDiskAccess"}});
    EXPECT_TRUE(disk.ok);
    EXPECT_EQ(harness.mac.workspace.openedURLs().back(),
              "x-apple.systemsettings:com.apple.preference.security?Privacy_AllFiles");
    BridgeResponse pane =
        harness.send("system.openSettings", JSONValue::Object{{"pane", "accessibilitySettings"}});
    EXPECT_EQ(JSONValue(*pane.result),
              JSONValue(JSONValue::Object{{"pane", "accessibilitySettings"}, {"opened", true}}));
    EXPECT_EQ(harness.mac.workspace.openedURLs().back(),
              "x-apple.systemsettings:com.apple.preference.accessibility");

    // Text that names no pane is "Unsupported", while a value that is not text counts as
    // "Missing".
    BridgeResponse unknown = harness.send("system.openSettings", JSONValue::Object{{"pane", "general"}});
    EXPECT_EQ(unknown.error->message, "Unsupported pane");
    EXPECT_FALSE(unknown.result);
    BridgeResponse missing = harness.send("system.openSettings", JSONValue::Object{{"pane", 2}});
    EXPECT_EQ(missing.error->message, "Missing pane");

    // Both schemes are refused, so neither can open the pane. This failure still carries a result
    // with opened false, unlike the unsupported pane above, which has none.
    harness.mac.workspace.setURLSchemeHandled("x-apple.systemsettings", false);
    harness.mac.workspace.setURLSchemeHandled("x-apple.systempreferences", false);
    BridgeResponse failed = harness.send("system.openSettings", JSONValue::Object{{"pane", "wifi"}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error->code, "open_failed");
    EXPECT_EQ(failed.error->message, "Could not open System Settings");
    EXPECT_EQ(JSONValue(*failed.result), JSONValue(JSONValue::Object{{"pane", "wifi"}, {"opened", false}}));
}

TEST_F(SystemRequests, AirDropOpensFindersAirDropApplication) {
    // The simulated disk starts without the application, so the request fails before anything is
    // opened.
    BridgeResponse absent = harness.send("system.openAirDrop");
    ASSERT_FALSE(absent.ok);
    EXPECT_EQ(absent.error->code, "airdrop_failed");
    EXPECT_EQ(absent.error->message,
              std::string("AirDrop app not found at ") + SystemRequestHandlers::kAirDropPath);
    EXPECT_FALSE(absent.result);

    // The same handlers over a simulated disk that has Finder's AirDrop application.
    std::string airDrop = harness.mac.files.root() + SystemRequestHandlers::kAirDropPath;
    ASSERT_TRUE(harness.mac.files.writeFile(airDrop + "/Contents/Info.plist", "<plist/>"));
    SystemSettingsRouter router(harness.mac.workspace, harness.mac.log);
    SystemActionProvider actions(harness.mac.system.power, harness.mac.processes, harness.mac.log);
    // The last argument points these handlers at the copy just written under the simulated root.
    // The harness's own handlers look at kAirDropPath itself, as the message above shows.
    SystemRequestHandlers handlers({*harness.permissionCenter, router, actions, harness.mac.files,
                                    harness.mac.workspace, harness.mac.system.users, harness.app->events(), airDrop});
    std::optional<JSONValue::Object> none;
    std::shared_ptr<WebView> noView;
    BridgeCall call{"1", "system.openAirDrop", none, noView};
    BridgeResponse opened = handlers.handleSystemOpenAirDrop(call);
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(JSONValue(*opened.result), JSONValue(JSONValue::Object{{"state", "opened"}}));
    EXPECT_EQ(harness.mac.workspace.openedURLs().back(), "file://" + airDrop);
    // Without Finder running nothing else is brought forward; with it, Finder is.
    EXPECT_NE(harness.mac.workspace.frontmostApplication().value_or(RunningApplication{}).bundleIdentifier,
              std::optional<std::string>("com.apple.finder"));
    ASSERT_TRUE(harness.mac.workspace.installApp({.name = "Finder", .bundleIdentifier = "com.apple.finder"}));
    // Finder has to be running, not just installed, before the same call is repeated.
    ASSERT_TRUE(harness.mac.workspace.launchApp("com.apple.finder"));
    ASSERT_TRUE(handlers.handleSystemOpenAirDrop(call).ok);
    EXPECT_EQ(harness.mac.workspace.frontmostApplication().value_or(RunningApplication{}).bundleIdentifier,
              std::optional<std::string>("com.apple.finder"));
    // The options of the latest activation show that all of Finder's windows were asked for, which
    // the frontmost check cannot tell.
    EXPECT_EQ(harness.mac.workspace.activations().back().options, ActivationOptions::allWindows);
    // The application is still on disk, so this failure comes from opening it and has a different
    // message from the one for a missing application.
    harness.mac.workspace.setURLSchemeHandled("file", false);
    EXPECT_EQ(handlers.handleSystemOpenAirDrop(call).error->message, "Failed to open AirDrop app");
}

TEST_F(SystemRequests, TheUserProfileTellsAdministratorsApart) {
    BridgeResponse admin = harness.send("system.userProfile");
    EXPECT_EQ(
        JSONValue(*admin.result),
        JSONValue(JSONValue::Object{{"fullName", "Ada Lovelace"}, {"userName", "ada"}, {"isAdmin", true}}));
    // Only the membership changes here; the group named admin still exists.
    harness.mac.system.users.memberOf = {20};
    EXPECT_EQ(harness.send("system.userProfile").result->at("isAdmin"), JSONValue(false));
    // With the admin group gone, having 80 among the user's groups is not enough: membership is
    // judged through the group's entry, not by a fixed number.
    harness.mac.system.users.groups.erase("admin");
    harness.mac.system.users.memberOf = {20, 80};
    EXPECT_EQ(harness.send("system.userProfile").result->at("isAdmin"), JSONValue(false));
}

TEST_F(SystemRequests, SleepAndLockGoToTheSimulatedMacAndReportFailures) {
    BridgeResponse sleep = harness.send("system.sleep");
    EXPECT_EQ(JSONValue(*sleep.result), JSONValue(JSONValue::Object{{"state", "requested"}}));
    EXPECT_TRUE(harness.mac.system.power.isAsleep);
    // A nonzero status makes the next request fail. The isAsleep flag was already set by the first
    // one, so the refusal is checked through the answer alone.
    harness.mac.system.power.sleepStatus = 1;
    BridgeResponse refused = harness.send("system.sleep");
    EXPECT_EQ(refused.error->code, "sleep_failed");
    EXPECT_EQ(refused.error->message, "Could not request system sleep");
    EXPECT_EQ(JSONValue(*refused.result), JSONValue(JSONValue::Object{{"state", "failed"}}));

    EXPECT_TRUE(harness.send("system.lockScreen").ok);
    EXPECT_TRUE(harness.mac.system.isScreenLocked);
    // Locking depends on this tool, so removing it makes the same request fail. The screen was
    // locked by the earlier call, which leaves the error and the failed state as the evidence.
    harness.mac.processes.removeTool(SystemActionProvider::kSessionToolPath);
    BridgeResponse noTool = harness.send("system.lockScreen");
    EXPECT_EQ(noTool.error->code, "lock_failed");
    EXPECT_EQ(noTool.error->message, "Could not lock screen");
    EXPECT_EQ(JSONValue(*noTool.result), JSONValue(JSONValue::Object{{"state", "failed"}}));
}

}  // namespace
}  // namespace qvt
