/*
 * Exercises the settings requests of a launched shell, from the snapshot through accepted and
 * refused updates to the permission gates. An accepted update is saved, makes the panels and the
 * Dock follow, is announced to the views and then answered with the new settings; a refused one
 * must leave all of that untouched. Switching on middle click or window previews first passes a
 * gate that reports the permissions and opens the security dialog when one is missing. The later
 * fixtures build on the first, except the one for the dialog at start, which must prepare
 * permissions and settings before it launches.
 */
#include <gtest/gtest.h>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

class SettingsRequests : public ::testing::Test {
protected:
    void SetUp() override { harness.launch(); }

    // Sends the request from the harness's default view, so the answer and the events can be
    // looked for there.
    BridgeResponse update(std::string path, JSONValue value) {
        return harness.send("settings.update",
                            JSONValue::Object{{"path", std::move(path)}, {"value", std::move(value)}});
    }
    // The main display's taskbar panel, which the panels' layout places.
    Rect taskbarFrame() { return harness.panels().taskbarWindows().begin()->second->panel().frame(); }
    // The timer exists while the panels act on auto-hide, so this shows what they do and not
    // merely what is stored.
    bool followsAutoHide() { return harness.panels().taskbar().taskbarAutoHide().hasTimer(); }

    test::AppHarness harness;
};

TEST_F(SettingsRequests, TheSnapshotCarriesEveryKeyWithNumbersAsNumbers) {
    BridgeResponse response = harness.send("settings.snapshot");
    ASSERT_TRUE(response.ok);
    const JSONValue::Object& json = *response.result;
    std::vector<std::string> keys;
    for (const auto& [key, value] : json) {
        keys.push_back(key);
        // Each top-level entry must be a section, that is, an object and not a bare value.
        EXPECT_TRUE(value.asObject()) << key;
    }
    // The whole list is compared, so adding, dropping or renaming a section fails here until the
    // list is brought up to date.
    EXPECT_EQ(keys, (std::vector<std::string>{"about", "calendar", "dock", "hotkeys", "start", "taskbar",
                                              "trackpad", "tray"}));
    const JSONValue* middleClick = json.at("trackpad").find("middleClick");
    ASSERT_TRUE(middleClick);
    // asNumber gives the duration as a number; a value sent as text would not pass.
    EXPECT_EQ(middleClick->find("maxDurationMs")->asNumber(), 240.0);
    EXPECT_EQ(json.at("about"),
              JSONValue(JSONValue::Object{
                  {"version", "1.0.0"}, {"build", "1"}, {"bundleId", "com.quorvantile.macos"}}));
    EXPECT_EQ(*json.at("taskbar").find("combineMode"), JSONValue("never"));
    // The reply must equal what the handlers' payload function makes of the stored snapshot, which
    // covers the keys not named one by one above.
    EXPECT_EQ(JSONValue(json),
              JSONValue(SettingsRequestHandlers::settingsSnapshotPayload(harness.settingsStore->snapshot())));
}

TEST_F(SettingsRequests, AnAcceptedUpdateRelaysOutTellsEveryViewAndAnswersTheNewSettings) {
    auto other = harness.addWebView();
    // Taken before the update, since the check is that the panel grows and not that it has some
    // fixed height.
    const Rect before = taskbarFrame();
    BridgeResponse response = update("taskbar.size", "large");
    ASSERT_TRUE(response.ok) << response.error->message;
    EXPECT_EQ(*response.result->at("taskbar").find("size"), JSONValue("large"));
    EXPECT_EQ(harness.settingsStore->payload().taskbar.size, TaskbarSize::large);
    EXPECT_GT(taskbarFrame().height(), before.height()) << "the panels are laid out again";
    // Both the view that asked and one that did not get the announcement, once each, with the same
    // payload as the answer.
    for (const auto& view : {harness.view, other}) {
        auto changed = test::events(*view, "settings.changed");
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].payload, response.result);
    }
    // The change event reaches the requesting view before its answer.
    auto delivered = test::deliveries(*harness.view);
    // The order matters to a page: by the time its request is answered it has already been told of
    // the new settings.
    EXPECT_EQ(delivered.front().kind, "qvt:event");
    EXPECT_EQ(delivered.back().kind, "qvt:response");
}

// A menu row changes a setting without any request from a page. The change must be stored,
// followed by the panels and announced as usual, but no view may receive a response for it.
TEST_F(SettingsRequests, AMenuRowChangesTheSettingWithItsEventsAndAnswersNobody) {
    auto other = harness.addWebView();
    auto page = harness.taskbarView();
    ASSERT_TRUE(page);
    JSONValue::Object anchor{{"x", 10}, {"y", 0}, {"width", 1}, {"height", 1}};
    ASSERT_TRUE(harness.send("taskbar.emptyContextMenu", JSONValue::Object{{"anchor", anchor}}, page).ok);
    // Auto-hide has to be off at first, or the row would switch it the other way and the checks
    // below would mean nothing.
    ASSERT_FALSE(followsAutoHide());
    // The page has already been answered for opening the menu, so its responses are counted here
    // and compared later instead of being expected to be empty.
    const std::size_t answered = test::responses(*page).size();

    harness.clickTaskbarMenuRow("auto-hide");
    EXPECT_TRUE(harness.settingsStore->payload().taskbar.autoHide);
    EXPECT_TRUE(followsAutoHide()) << "the panels follow the new setting";
    for (const auto& view : {harness.view, other}) {
        auto changed = test::events(*view, "settings.changed");
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(*changed[0].payload->at("taskbar").find("autoHide"), JSONValue(true));
    }
    EXPECT_EQ(test::responses(*page).size(), answered) << "the row answers no web view";
    EXPECT_TRUE(test::responses(*harness.view).empty());
    EXPECT_TRUE(test::responses(*other).empty());
    EXPECT_FALSE(harness.mac.log.contains(LogLevel::error, "dropped"));
}

// An empty payload stands for a request sent without one, which differs from a request with an
// empty object.
struct RefusalCase {
    const char* name;
    std::optional<JSONValue::Object> payload;
    BridgeError error;
};

TEST_F(SettingsRequests, RefusedUpdatesChangeNothingAndSayWhy) {
    const BridgeError missingPath{"invalid_payload", "Missing path"};
    const BridgeError missingValue{"invalid_payload", "Missing value"};
    const BridgeError unsupported{"invalid_payload", "Unsupported settings update"};
    // The cases pin the order of the checks, path before value. A null path counts as missing,
    // while a null value counts as present and is turned down as unsupported. Paths and enum names
    // must match in case, the string "true" is no boolean, and a whole section cannot be written
    // at once.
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
    const Rect laidOut = taskbarFrame();
    for (const auto& c : cases) {
        BridgeResponse response = harness.send("settings.update", c.payload);
        EXPECT_FALSE(response.ok) << c.name;
        EXPECT_EQ(response.error, c.error) << c.name;
        EXPECT_FALSE(response.result) << c.name;
    }
    // Compared after all cases have run, so a change made by any of them would show here unless a
    // later one undid it.
    EXPECT_EQ(harness.settingsStore->payload(), before);
    EXPECT_EQ(taskbarFrame(), laidOut);
    EXPECT_TRUE(test::events(*harness.view, "settings.changed").empty());
}

TEST_F(SettingsRequests, AnUpdateThatCannotBeSavedIsReportedAndNotAnnounced) {
    // Writes begin to fail after the launch, so the shell has started normally and the update is
    // the one that meets the failure.
    harness.mac.preferences.failWrites(kStandardDefaultsDomain, true);
    const Rect laidOut = taskbarFrame();
    BridgeResponse response = update("taskbar.size", "large");
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, (BridgeError{"save_failed", "Settings could not be saved"}));
    // The value held in memory must not run ahead of the saved one: after a failed save the old
    // size is still in force.
    EXPECT_NE(harness.settingsStore->payload().taskbar.size, TaskbarSize::large);
    EXPECT_TRUE(test::events(*harness.view, "settings.changed").empty());
    EXPECT_EQ(taskbarFrame(), laidOut);
}

TEST_F(SettingsRequests, TheDockFollowsItsSettingAfterEveryUpdate) {
    // Hiding the Dock is on by default, so the launch alone has put the override in place.
    ASSERT_TRUE(harness.app->dockIntegrationController().overrideState());
    ASSERT_TRUE(update("dock.hideDockOnLaunch", false).ok);
    EXPECT_FALSE(harness.app->dockIntegrationController().overrideState());
    EXPECT_TRUE(harness.dockPreferences().empty()) << "the Dock is back as it was: no keys of its own";

    ASSERT_TRUE(update("dock.hideDockOnLaunch", true).ok);
    EXPECT_TRUE(harness.app->dockIntegrationController().overrideState());
    EXPECT_EQ(*harness.dockPreferences().at("autohide").asBool(), true);

    // The user shows the Dock by hand; any later update hides it again.
    ASSERT_TRUE(harness.mac.preferences.setValue(sim::kDockDomain, "autohide", PlistValue(false)));
    // The setting has nothing to do with the Dock. That autohide is true again afterwards shows
    // that the Dock is brought in line on every accepted update and not only on those to its own
    // section.
    ASSERT_TRUE(update("calendar.showSeconds", true).ok);
    EXPECT_EQ(*harness.dockPreferences().at("autohide").asBool(), true);
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

using sim::PrivacyService;

JSONValue::Object permissionChanged(const char* permission, const char* status) {
    return {{"permission", permission}, {"status", status}};
}

class PermissionGates : public SettingsRequests {
protected:
    // Payloads in order of delivery, so that a test can compare the whole sequence and notice an
    // extra event as well as a missing one.
    std::vector<std::optional<JSONValue::Object>> permissionEvents() {
        std::vector<std::optional<JSONValue::Object>> payloads;
        for (const auto& event : test::events(*harness.view, "permission.changed"))
            payloads.push_back(event.payload);
        return payloads;
    }
    void grant(std::initializer_list<PrivacyService> services) {
        for (auto service : services) harness.mac.privacy.grant(service);
    }
};

// What is missing and what the statuses say are kept apart, because they can disagree:
// accessibility may be reported as granted and still count as missing.
struct TrackpadGateCase {
    const char* name;
    std::vector<PrivacyService> granted;
    std::vector<const char*> missing;  // empty: the update goes through
    const char* inputMonitoringStatus;
    const char* accessibilityStatus;
};

// Middle click needs listening, posting and accessibility. The first is reported as
// inputMonitoring; the other two are both covered by the name accessibility, which is missing as
// soon as either is. In the third case accessibility is granted and posting is not, so its status
// reads "granted" while the update is still refused with accessibility missing.
TEST_F(PermissionGates, SwitchingMiddleClickOnAsksForItsPermissionsAndRefusesWhileOneIsMissing) {
    const std::vector<TrackpadGateCase> cases = {
        {"nothing granted", {}, {"inputMonitoring", "accessibility"}, "denied", "denied"},
        {"only accessibility missing",
         {PrivacyService::listenEvent, PrivacyService::postEvent},
         {"accessibility"},
         "granted",
         "denied"},
        {"trusted but posting not allowed",
         {PrivacyService::listenEvent, PrivacyService::accessibility},
         {"accessibility"},
         "granted",
         "granted"},
        {"only input monitoring missing",
         {PrivacyService::accessibility, PrivacyService::postEvent},
         {"inputMonitoring"},
         "denied",
         "granted"},
        {"everything granted",
         {PrivacyService::listenEvent, PrivacyService::postEvent, PrivacyService::accessibility},
         {},
         "granted",
         "granted"},
    };
    for (const auto& c : cases) {
        // A new shell for each case, since permissions granted for one case would otherwise carry
        // over to the next.
        test::AppHarness fresh;
        fresh.launch();
        for (auto service : c.granted) fresh.mac.privacy.grant(service);
        BridgeResponse response = fresh.send(
            "settings.update", JSONValue::Object{{"path", "trackpad.middleClick.enabled"}, {"value", true}});
        std::vector<std::optional<JSONValue::Object>> sent;
        for (const auto& event : test::events(*fresh.view, "permission.changed"))
            sent.push_back(event.payload);
        // Both statuses are sent in every case, input monitoring first, even when nothing is
        // missing, so the pages always hear the current state.
        EXPECT_EQ(sent, (std::vector<std::optional<JSONValue::Object>>{
                            permissionChanged("inputMonitoring", c.inputMonitoringStatus),
                            permissionChanged("accessibility", c.accessibilityStatus)}))
            << c.name;
        if (c.missing.empty()) {
            EXPECT_TRUE(response.ok) << c.name;
            EXPECT_TRUE(fresh.settingsStore->payload().trackpad.middleClick.enabled) << c.name;
            EXPECT_FALSE(fresh.isOpen(WindowCase::securityDialog)) << c.name;
            continue;
        }
        // The list in the answer is compared in order: inputMonitoring comes before accessibility
        // when both are missing.
        JSONValue::Array missing(c.missing.begin(), c.missing.end());
        EXPECT_EQ(response,
                  BridgeResponse::failure(
                      response.id,
                      {"permission_required", "Grant permissions before enabling trackpad middle click"},
                      JSONValue::Object{{"missing", missing}}))
            << c.name;
        EXPECT_FALSE(fresh.settingsStore->payload().trackpad.middleClick.enabled) << c.name;
        EXPECT_TRUE(test::events(*fresh.view, "settings.changed").empty()) << c.name;
        // The dialog must be in front and not merely open, as the user has to act on it before
        // trying again.
        EXPECT_TRUE(fresh.isInFront(WindowCase::securityDialog)) << c.name;
    }
}

// The string "true" and the number 1 are not taken for a wish to switch on. They fail as
// unsupported values, without a prompt, a permission event or the dialog, and false goes through
// because switching off needs no permission.
TEST_F(PermissionGates, OnlyTheBooleanTrueIsGated) {
    for (JSONValue value : {JSONValue(false), JSONValue("true"), JSONValue(1)}) {
        BridgeResponse response = update("trackpad.middleClick.enabled", value);
        EXPECT_EQ(response.ok, value == JSONValue(false));
    }
    EXPECT_TRUE(permissionEvents().empty());
    EXPECT_FALSE(harness.isOpen(WindowCase::securityDialog));
    EXPECT_EQ(harness.mac.privacy.promptCount(PrivacyService::listenEvent), 0);
}

TEST_F(PermissionGates, WindowPreviewsNeedScreenRecording) {
    // Previews are stored as off first, so that the request below really asks to switch them on
    // and a refusal can be told from a setting that was on anyway.
    harness.storeSetting("taskbar.showWindowPreviews", false);
    BridgeResponse refused = update("taskbar.showWindowPreviews", true);
    EXPECT_EQ(refused.error,
              (BridgeError{"permission_required", "Grant Screen Recording before enabling window previews"}));
    EXPECT_EQ(refused.result, (JSONValue::Object{{"missing", JSONValue::Array{"screenRecording"}}}));
    EXPECT_FALSE(harness.settingsStore->payload().taskbar.showWindowPreviews);
    EXPECT_TRUE(harness.isInFront(WindowCase::securityDialog));

    // The permission is granted while the dialog is open, and the same request then passes: the
    // gate looks at the permission anew on each attempt.
    grant({PrivacyService::screenCapture});
    BridgeResponse accepted = update("taskbar.showWindowPreviews", true);
    EXPECT_TRUE(accepted.ok);
    EXPECT_TRUE(harness.settingsStore->payload().taskbar.showWindowPreviews);
    // One event for each attempt to switch on, the refused one and the accepted one.
    EXPECT_EQ(permissionEvents(), (std::vector<std::optional<JSONValue::Object>>{
                                      permissionChanged("screenRecording", "denied"),
                                      permissionChanged("screenRecording", "granted")}));

    // Switching previews off asks nothing.
    EXPECT_TRUE(update("taskbar.showWindowPreviews", false).ok);
    // Still two, so switching off sent no further status.
    EXPECT_EQ(permissionEvents().size(), 2u);
}

// A trailing space or a capital letter makes it a different path. The gate passes it by without an
// event, and the update is then refused because no such setting exists.
TEST_F(PermissionGates, TheGatesLookAtTheExactPathOnly) {
    EXPECT_FALSE(update("trackpad.middleClick.enabled ", true).ok);
    EXPECT_FALSE(update("Taskbar.showWindowPreviews", true).ok);
    EXPECT_TRUE(permissionEvents().empty());
}

// The harness is not launched here, because the tests must set permissions and stored settings
// before the shell starts.
class SecurityDialogAtStart : public ::testing::Test {
protected:
    test::AppHarness harness;
};

// The dialog is tied to the loading of the taskbar's web view, which may happen more than once.
// Two loads are reported here, and the dialog may open for the first alone.
TEST_F(SecurityDialogAtStart, OpensOnceWhenMiddleClickIsOnButAPermissionIsMissing) {
    harness.mac.privacy.grant(PrivacyService::listenEvent);
    harness.mac.privacy.grant(PrivacyService::postEvent);
    harness.mac.privacy.grant(PrivacyService::accessibility);
    harness.storeSetting("trackpad.middleClick.enabled", true);
    // One of the three permissions is enough to bring up the dialog, even though the other two are
    // still granted.
    harness.mac.privacy.revoke(PrivacyService::postEvent);  // taken away since the setting was made
    harness.launch();
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.addWebView());
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.addWebView());
    // The taskbar opens as well: the missing permission does not hold up the rest of the shell.
    EXPECT_TRUE(harness.isOpen(WindowCase::taskbar));
    EXPECT_TRUE(harness.isInFront(WindowCase::securityDialog));
    EXPECT_EQ(harness.openings(WindowCase::securityDialog), 1);
}

TEST_F(SecurityDialogAtStart, StaysClosedWhenMiddleClickIsOffOrEverythingIsGranted) {
    // Nothing has been granted in this shell, but middle click is off by default, so there is no
    // reason to ask.
    harness.launch();
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.addWebView());
    // Shows that the shell did come up; without this, a launch that opened nothing would pass the
    // next check too.
    EXPECT_TRUE(harness.isOpen(WindowCase::taskbar));
    EXPECT_FALSE(harness.isOpen(WindowCase::securityDialog));

    // A second shell covers the other reason to stay closed: middle click is on and all three
    // permissions are there.
    test::AppHarness granted;
    for (auto service :
         {PrivacyService::listenEvent, PrivacyService::postEvent, PrivacyService::accessibility}) {
        granted.mac.privacy.grant(service);
    }
    granted.storeSetting("trackpad.middleClick.enabled", true);
    granted.launch();
    granted.app->services().webViewDidLoad(WindowCase::taskbar, granted.addWebView());
    EXPECT_TRUE(granted.isOpen(WindowCase::taskbar));
    EXPECT_FALSE(granted.isOpen(WindowCase::securityDialog));
}

}  // namespace
}  // namespace qvt
