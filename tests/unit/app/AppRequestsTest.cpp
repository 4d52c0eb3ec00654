/*
 * Checks the requests that open, quit and reveal applications, and the restart of the shell,
 * against a simulated Mac. Desktop installs the applications and launches the shell; a test sends
 * a request and then reads the effect from what the simulation recorded, such as started
 * processes, activations, terminations, revealed paths and log lines. Activation is only queued by
 * its request, so its effects can be checked once the runtime has gone idle, while quit and reveal
 * are checked right after the response. The records grow over a test, so counts include what
 * earlier requests in it did.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using Args = std::vector<std::string>;

// A launched shell on a desktop with Safari installed, Notes installed and running, and Finder
// running.
struct Desktop {
    // The applications are installed, and two of them started, before the shell launches, so it
    // finds them in place. Safari is left not running, which lets tests tell opening it from
    // activating it.
    Desktop() {
        safariPath = *mac.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
        notesPath = *mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"});
        finderPath = *mac.workspace.installApp({.name = "Finder", .bundleIdentifier = "com.apple.finder"});
        notesPID = mac.workspace.launchApp("com.apple.Notes")->processIdentifier;
        finderPID = mac.workspace.launchApp("com.apple.finder")->processIdentifier;
        harness.launch();
    }

    // The response is taken before the queued work runs, so it shows the "queued" state; running
    // until idle then finishes the opening or activation, so callers can check its effects at
    // once.
    BridgeResponse activate(JSONValue::Object payload) {
        BridgeResponse response = harness.send("app.activate", std::move(payload));
        mac.runtime.runUntilIdle();
        return response;
    }
    // The arguments the open tool was started with, in order.
    std::vector<Args> openCalls() const {
        std::vector<Args> calls;
        for (const auto& invocation : mac.processes.invocations()) {
            // Other processes the shell may start are left out, so an expected list holds just the
            // calls of this tool.
            if (invocation.path == "/usr/bin/open") calls.push_back(invocation.arguments);
        }
        return calls;
    }
    std::optional<RunningApplication> running(const std::string& bundleIdentifier) const {
        for (const auto& app : mac.workspace.runningApplications()) {
            if (app.bundleIdentifier == bundleIdentifier) return app;
        }
        return std::nullopt;
    }
    // Both the process and the option must match, so an activation without all windows does not
    // count.
    bool activatedWithAllWindows(int pid) const {
        auto activations = mac.workspace.activations();
        return std::find(activations.begin(), activations.end(),
                         sim::SimWorkspace::Activation{pid, ActivationOptions::allWindows}) !=
               activations.end();
    }
    AppActivator& activator() { return harness.app->appActions().activator(); }

    // Members are initialised in the order of declaration, so harness has to stand before mac,
    // which refers to a part of it.
    test::AppHarness harness;
    sim::SimMac& mac = harness.mac;
    std::string safariPath, notesPath, finderPath;
    int notesPID = 0, finderPID = 0;
};

// Desktop is a base so that tests use its members directly; being a plain struct, it can also be
// built on its own, once for each case of a table.
class AppRequests : public ::testing::Test, public Desktop {};

TEST_F(AppRequests, ActivateNeedsOneOfTheThreeStringsAndEchoesThemAsQueued) {
    // The second payload has all three keys, but none holds a string, and it must be refused just
    // like the empty one.
    for (const JSONValue::Object& payload :
         {JSONValue::Object{}, JSONValue::Object{{"bundleId", 3}, {"appName", true}, {"path", nullptr}}}) {
        BridgeResponse response = harness.send("app.activate", payload);
        EXPECT_EQ(response.error, (BridgeError{"invalid_payload", "Missing bundleId, appName, or path"}));
    }
    // A forceOpen that is not a boolean does not make the request fail. It is not echoed either,
    // while the two strings that were not given come back as null.
    BridgeResponse response = activate({{"appName", "Safari"}, {"forceOpen", "yes"}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(JSONValue(*response.result),
              JSONValue(JSONValue::Object{
                  {"bundleId", nullptr}, {"appName", "Safari"}, {"path", nullptr}, {"state", "queued"}}));
    EXPECT_EQ(openCalls(), (std::vector<Args>{{"-a", "Safari"}}));
    EXPECT_TRUE(running("com.apple.Safari"));
}

// Each way is tried only when the one before had nothing to work with or the open tool failed:
// could not start, or exited with an error status.
TEST_F(AppRequests, ActivationFallsThroughOnTheOpenToolsExitStatus) {
    struct Case {
        const char* name;
        JSONValue::Object payload;
        std::function<void(Desktop&)> setUp;
        // A function rather than a list, because a bundle's path is known only from the desktop
        // made for the case.
        std::function<std::vector<Args>(Desktop&)> expectedCalls;
        const char* expectedRunning;  // a bundle identifier that runs afterwards, or null
        bool expectFailureLine;
    };
    const std::vector<Case> cases = {
        {"installed identifier",
         {{"bundleId", "com.apple.Safari"}},
         nullptr,
         [](Desktop&) {
             return std::vector<Args>{{"-b", "com.apple.Safari"}};
         },
         "com.apple.Safari",
         false},
        {"uninstalled identifier falls back to the name",
         {{"bundleId", "com.example.gone"}, {"appName", "Safari"}},
         nullptr,
         [](Desktop&) {
             return std::vector<Args>{{"-b", "com.example.gone"}, {"-a", "Safari"}};
         },
         "com.apple.Safari",
         false},
        {"nothing known",
         {{"bundleId", "com.example.gone"}, {"appName", "Gone"}},
         nullptr,
         [](Desktop&) {
             return std::vector<Args>{{"-b", "com.example.gone"}, {"-a", "Gone"}};
         },
         nullptr,
         true},
        {"tool cannot start",
         {{"bundleId", "com.apple.Safari"}, {"appName", "Safari"}},
         [](Desktop& t) { t.mac.processes.failLaunches("/usr/bin/open", true); },
         [](Desktop&) {
             // Launches that fail are recorded too, so both attempts show up although neither
             // started: the identifier first, then the name.
             return std::vector<Args>{{"-b", "com.apple.Safari"}, {"-a", "Safari"}};
         },
         nullptr,
         true},
        {"path of an installed bundle",
         {{"path", ""}},
         nullptr,
         [](Desktop& t) { return std::vector<Args>{{t.safariPath}}; },
         "com.apple.Safari",
         false},
        {"running identifier is activated",
         {{"bundleId", "com.apple.Notes"}},
         nullptr,
         [](Desktop&) { return std::vector<Args>{}; },
         "com.apple.Notes",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own desktop: Safari, opened by the first case, would otherwise still
        // be running in the third, which expects it not to be, and the recorded calls would add
        // up.
        Desktop fresh;
        if (c.setUp) c.setUp(fresh);
        JSONValue::Object payload = c.payload;
        // The path exists only once this desktop has been built, so it is filled in here, in a
        // copy because the cases are const.
        if (auto path = payload.find("path"); path != payload.end()) path->second = fresh.safariPath;
        fresh.activate(payload);
        EXPECT_EQ(fresh.openCalls(), c.expectedCalls(fresh));
        if (c.expectedRunning) {
            EXPECT_TRUE(fresh.running(c.expectedRunning));
        } else {
            // Safari is the one to look at, since Notes and Finder already run on every new
            // desktop.
            EXPECT_FALSE(fresh.running("com.apple.Safari"));
        }
        // Compared both ways: the error line must be there when every attempt failed, and must be
        // missing when one worked.
        EXPECT_EQ(fresh.mac.log.contains(LogLevel::error, "app.activate failed"), c.expectFailureLine);
    }
}

TEST_F(AppRequests, ARunningApplicationIsUnhiddenAndBroughtForwardWithAllItsWindows) {
    mac.workspace.hide(notesPID);
    // Only the path is given, so the running application has to be recognised by its bundle's
    // location; the open tool is not needed then.
    activate({{"path", notesPath}});
    EXPECT_TRUE(openCalls().empty());
    EXPECT_FALSE(mac.workspace.isHidden(notesPID));
    EXPECT_TRUE(activatedWithAllWindows(notesPID));
    EXPECT_TRUE(mac.log.contains("app.activate activate running com.apple.Notes in "));
}

TEST_F(AppRequests, FinderWithForceOpenOpensTheHomeFolderEvenWhileItRuns) {
    activate({{"bundleId", "com.apple.finder"}, {"forceOpen", true}});
    EXPECT_EQ(openCalls(), (std::vector<Args>{{mac.files.homeDirectory()}}));
    EXPECT_FALSE(activatedWithAllWindows(finderPID));
    activate({{"bundleId", "com.apple.finder"}});
    // Still 1 because the list keeps the call of the first request: without forceOpen the running
    // Finder is activated and nothing more is opened.
    EXPECT_EQ(openCalls().size(), 1u);
    EXPECT_TRUE(activatedWithAllWindows(finderPID));
}

TEST_F(AppRequests, AGivenPathOpensTheCopyThereNotTheRegisteredOne) {
    std::string copy = *mac.workspace.installApp(
        {.name = "Safari", .bundleIdentifier = "com.apple.Safari", .folder = mac.files.homeDirectory()});
    // The first installation stays the registered one.
    ASSERT_TRUE(mac.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"}));
    // The identifier alone would lead to the registered bundle. With a usable path beside it, the
    // single call holds just that path.
    activate({{"bundleId", "com.apple.Safari"}, {"path", copy}});
    EXPECT_EQ(openCalls(), (std::vector<Args>{{copy}}));
    ASSERT_TRUE(running("com.apple.Safari"));
    // Both copies share one identifier, so only the bundle path tells which of them was started.
    EXPECT_EQ(running("com.apple.Safari")->bundlePath, copy);
}

TEST_F(AppRequests, OnlyAnAbsolutePathToAnExistingApplicationBundleReachesTheOpenTool) {
    const std::string apps = mac.files.applicationsDirectory();
    // Three near misses: a file without the bundle suffix, a folder with the suffix but nothing in
    // it, and a plain file whose name ends in .app.
    ASSERT_TRUE(mac.files.writeFile(apps + "/run.command", "#!/bin/sh\n"));
    ASSERT_TRUE(mac.files.makeDirectory(apps + "/Empty.app"));
    ASSERT_TRUE(mac.files.writeFile(apps + "/Note.txt.app", "not a folder"));
    struct Case {
        std::string path;
        bool accepted;
    };
    // A trailing slash is accepted, but "." and ".." segments are refused even where the path
    // would lead to a real bundle. Strings that begin with a dash would be read by the tool as
    // options, and ".app" alone has no name before the suffix.
    const std::vector<Case> cases = {
        {safariPath, true},
        {safariPath + "/", true},
        {"-a", false},
        {"--args", false},
        {"Applications/Safari.app", false},
        {apps + "/../Applications/Safari.app", false},
        {apps + "/./Safari.app", false},
        {apps + "/run.command", false},
        {apps + "/Missing.app", false},
        {apps + "/Empty.app", false},
        {apps + "/Note.txt.app", false},
        {safariPath + "\n", false},
        {apps + "/.app", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(activator().isOpenableBundlePath(c.path), c.accepted) << '"' << c.path << '"';
    }
    // A rejected path is dropped; the name is still tried, the path never.
    activate({{"path", "-a"}, {"appName", "Safari"}});
    // This request has no identifier or name to fall back on, so it adds no call and the list
    // below still holds only the one made by name.
    activate({{"path", apps + "/run.command"}});
    EXPECT_EQ(openCalls(), (std::vector<Args>{{"-a", "Safari"}}));
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "app.activate ignored path=-a"));
}

TEST_F(AppRequests, QuitAndForceQuitAnswerByTheTerminateResult) {
    struct Case {
        const char* method;
        bool refuse;
        const char* state;
        std::optional<BridgeError> error;
    };
    const std::vector<Case> cases = {
        {"app.quit", false, "terminated", std::nullopt},
        {"app.quit", true, "terminate_failed", BridgeError{"terminate_failed", "Could not terminate app"}},
        {"app.forceQuit", false, "force_terminated", std::nullopt},
        {"app.forceQuit", true, "force_terminate_failed",
         BridgeError{"force_terminate_failed", "Could not force quit app"}},
    };
    // Runs each method once accepted and once refused, with a new Safari process each time. Both
    // refusals are set together, so the one that matters to the method under test is in force.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.refuse ? " refused" : ""));
        int pid = mac.workspace.launchApp("com.apple.Safari")->processIdentifier;
        mac.workspace.refuseTermination(pid, c.refuse);
        mac.workspace.refuseForceTermination(pid, c.refuse);
        BridgeResponse response = harness.send(c.method, JSONValue::Object{{"bundleId", "com.apple.Safari"}});
        EXPECT_EQ(response.ok, !c.refuse);
        // A refusal carries a result as well as an error, and the result's state equals the
        // error's code, for example "terminate_failed".
        EXPECT_EQ(JSONValue(*response.result),
                  JSONValue(JSONValue::Object{{"bundleId", "com.apple.Safari"}, {"state", c.state}}));
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(mac.workspace.isRunning("com.apple.Safari"), c.refuse);
        // The second field tells a forced termination from a plain one, so app.quit must leave
        // false here and app.forceQuit true. The attempt is recorded even when it was refused.
        EXPECT_EQ(mac.workspace.terminations().back(),
                  (sim::SimWorkspace::Termination{pid, std::string(c.method) == "app.forceQuit"}));
        // A Safari that refused is still running. Ending it here gives the next case a clean start
        // and lets the checks after the loop rely on it not running.
        mac.workspace.quitApp("com.apple.Safari");
    }
    // A number as identifier counts as missing. Safari is still installed at this point, so the
    // second error is about it not running, not about it being unknown.
    for (const char* method : {"app.quit", "app.forceQuit"}) {
        EXPECT_EQ(harness.send(method, JSONValue::Object{{"bundleId", 1}}).error,
                  (BridgeError{"invalid_payload", "Missing bundleId"}));
        EXPECT_EQ(harness.send(method, JSONValue::Object{{"bundleId", "com.apple.Safari"}}).error,
                  (BridgeError{"app_not_running", "App not running"}));
    }
}

TEST_F(AppRequests, RevealSelectsTheOutermostBundleAndNeverTriesTheIdentifierForAGivenPath) {
    std::string inner = notesPath + "/Contents/Helpers/Inner.app";
    ASSERT_TRUE(mac.files.makeDirectory(inner + "/Contents"));
    // The path lies inside Inner.app, which itself lies inside Notes.app. The answer must name
    // Notes.app, the outer of the two.
    BridgeResponse nested = harness.send("app.reveal", JSONValue::Object{{"path", inner + "/Contents"}});
    ASSERT_TRUE(nested.ok);
    EXPECT_EQ(
        JSONValue(*nested.result),
        JSONValue(JSONValue::Object{{"bundleId", nullptr}, {"path", notesPath}, {"state", "revealed"}}));
    BridgeResponse byIdentifier =
        harness.send("app.reveal", JSONValue::Object{{"bundleId", "com.apple.Safari"}});
    EXPECT_EQ(byIdentifier.result->find("path")->second, JSONValue(safariPath));
    EXPECT_EQ(mac.workspace.revealedPaths(), (std::vector<std::string>{notesPath, safariPath}));

    const BridgeError notFound{"app_not_found", "App not found"};
    // The third payload has an identifier that would work by itself, but the path given with it
    // does not exist, and the answer is still "not found". The others cover a missing or unknown
    // identifier, a relative path, a folder outside any bundle and a path that climbs with "..".
    for (const JSONValue::Object& payload :
         {JSONValue::Object{}, JSONValue::Object{{"bundleId", "com.example.gone"}},
          JSONValue::Object{{"bundleId", "com.apple.Safari"}, {"path", safariPath + "-gone"}},
          JSONValue::Object{{"path", "Safari.app"}}, JSONValue::Object{{"path", "/etc"}},
          JSONValue::Object{{"path", mac.files.root() + "/../../usr"}}}) {
        EXPECT_EQ(harness.send("app.reveal", payload).error, notFound);
    }
    // Still the two from above: none of the six refused payloads revealed anything.
    EXPECT_EQ(mac.workspace.revealedPaths().size(), 2u);
}

// Works on the text of the path alone, so no desktop is needed. A path without a bundle comes back
// unchanged, and so does one whose only candidate is a bare ".app"; with A.app/B.app/C the result
// ends at A.app.
TEST(OutermostAppBundlePath, TheBundleNearestTheRootWins) {
    struct Case {
        const char* path;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"/Applications/Xcode.app/Contents/Applications/Simulator.app", "/Applications/Xcode.app"},
             {"/Applications/Safari.app", "/Applications/Safari.app"},
             {"/Users/me/Documents/report.pdf", "/Users/me/Documents/report.pdf"},
             {"/Volumes/Disk/A.app/B.app/C", "/Volumes/Disk/A.app"},
             {"/Applications/.app/X", "/Applications/.app/X"},
         }) {
        EXPECT_EQ(AppActions::outermostAppBundlePath(c.path), c.expected) << c.path;
    }
}

TEST_F(AppRequests, LoginItemsOpenTheirPaneOrSayTheyCouldNot) {
    BridgeResponse opened = harness.send("system.openLoginItems");
    EXPECT_EQ(JSONValue(*opened.result), JSONValue(JSONValue::Object{{"opened", true}}));
    EXPECT_EQ(mac.workspace.openedURLs().back(), AppActions::kLoginItemsURL);
    // With no handler for the scheme the same request now fails, and its answer has both the error
    // and a result that says opened is false.
    mac.workspace.setURLSchemeHandled("x-apple.systempreferences", false);
    BridgeResponse refused = harness.send("system.openLoginItems");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, (BridgeError{"open_failed", "Could not open Login Items"}));
    EXPECT_EQ(JSONValue(*refused.result), JSONValue(JSONValue::Object{{"opened", false}}));
}

TEST_F(AppRequests, ActivityMonitorOpensFromTheRegistryOrAKnownFolder) {
    // Asked before the application is installed, to show that the call reports failure instead of
    // claiming success.
    EXPECT_FALSE(harness.app->appActions().openActivityMonitor());
    ASSERT_TRUE(
        mac.workspace.installApp({.name = "Activity Monitor",
                                  .bundleIdentifier = AppActions::kActivityMonitorBundleIdentifier}));
    EXPECT_TRUE(harness.app->appActions().openActivityMonitor());
    EXPECT_EQ(mac.workspace.openedURLs().back().substr(0, 7), "file://");
    EXPECT_NE(mac.workspace.openedURLs().back().find("Activity%20Monitor.app"), std::string::npos);
}

// A restart hands the hidden Dock to the new instance: this one quits without asking and without
// restoring it. When the new instance cannot start, this one keeps running and quits as usual.
TEST(AppRelaunch, TheDockStaysHiddenForTheNewInstanceAndAFailedStartChangesNothing) {
    // Both outcomes run the same steps on a new harness; only the failure switched on before
    // relaunch() differs.
    for (bool startFails : {false, true}) {
        SCOPED_TRACE(startFails ? "start fails" : "start succeeds");
        test::AppHarness harness;
        sim::SimMac& mac = harness.mac;
        // Sets a known visible Dock before launch. The user's settings are copied before the shell
        // starts because launching changes them.
        ASSERT_TRUE(mac.preferences.setValue(sim::kDockDomain, "autohide", PlistValue(false)));
        PlistValue::Dictionary userDock = harness.dockPreferences();
        std::string shell =
            *mac.workspace.installApp({.name = "Quorvantile", .bundleIdentifier = "com.quorvantile.macos"});
        // The restart opens the main bundle's path, so it has to point at the installed shell; the
        // same path is expected among the opened applications below.
        mac.bundles.setMainBundle({.path = shell, .identifier = "com.quorvantile.macos"});
        harness.storeSetting("dock.confirmRestoreDockOnQuit", false);
        harness.launch();
        PlistValue::Dictionary hiddenDock = harness.dockPreferences();
        // If both states were equal, the comparison after quitting would pass whether the Dock had
        // been restored or not.
        ASSERT_NE(hiddenDock, userDock);
        if (startFails) mac.workspace.failOpeningApplications(Error{"launch_failed", "No resources"});

        harness.app->appActions().relaunch();
        mac.runtime.runUntilIdle();
        // The attempt is recorded in both passes, also when opening the application fails.
        EXPECT_EQ(mac.workspace.openedApplications(),
                  (std::vector<sim::SimWorkspace::OpenedApplication>{{shell, true, true}}));
        // The test plays the system's part in quitting: it asks first, then announces the end,
        // then lets the remaining work finish before it looks at the Dock.
        EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), AppDelegate::TerminateReply::now);
        harness.app->delegate().applicationWillTerminate();
        mac.runtime.runUntilIdle();
        // After a failed start the quit gives the user their own settings back; after a successful
        // one the Dock is left as the shell had set it.
        EXPECT_EQ(harness.dockPreferences(), startFails ? userDock : hiddenDock);
        // The record stays for the new instance, which restores the Dock when it quits.
        EXPECT_EQ(harness.app->dockIntegrationController().overrideState().has_value(), !startFails);
        EXPECT_TRUE(mac.alerts.shown().empty());
    }
}

}  // namespace
}  // namespace qvt
