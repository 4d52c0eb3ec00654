#include <gtest/gtest.h>

#include <csignal>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using Reply = AppDelegate::TerminateReply;
using Decision = AppDelegate::DockRestoreDecision;

// A Dock the user set up: on the left, revealing itself at once, and a launch of the shell that
// hid it.
class Termination : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mac.preferences.setValue(sim::kDockDomain, "autohide", PlistValue(false)));
        ASSERT_TRUE(mac.preferences.setValue(sim::kDockDomain, "orientation", PlistValue("left")));
        userDock = harness.dockPreferences();
    }

    void launch(bool confirm, bool restoreOnQuit = true, bool hideOnLaunch = true) {
        harness.storeSetting("dock.confirmRestoreDockOnQuit", confirm);
        harness.storeSetting("dock.restoreDockOnQuit", restoreOnQuit);
        harness.storeSetting("dock.hideDockOnLaunch", hideOnLaunch);
        harness.launch();
        if (hideOnLaunch) {
            ASSERT_NE(harness.dockPreferences(), userDock);
        }
    }
    bool dockHeld() { return harness.app->dockIntegrationController().overrideState().has_value(); }

    test::AppHarness harness;
    sim::SimMac& mac = harness.mac;
    PlistValue::Dictionary userDock;
};

TEST_F(Termination, WithoutConfirmationTheDockIsRestoredAndTheQuitGoesThrough) {
    launch(/*confirm=*/false);
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::now);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    EXPECT_EQ(harness.app->dockRestoreDecision(), Decision::restore);
    harness.app->applicationWillTerminate();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(harness.dockPreferences(), userDock);
}

TEST_F(Termination, ADockNeverHiddenQuitsAtOnceWithoutAQuestion) {
    launch(/*confirm=*/true, /*restoreOnQuit=*/true, /*hideOnLaunch=*/false);
    int restarts = mac.dock.restartCount();
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::now);
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(mac.dock.restartCount(), restarts);
}

TEST_F(Termination, WithRestoreOffTheDockStaysHiddenOnEveryPath) {
    launch(/*confirm=*/true, /*restoreOnQuit=*/false);
    auto hidden = harness.dockPreferences();
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::now);
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGTERM), 0);
    harness.app->applicationWillTerminate();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(harness.dockPreferences(), hidden);
    EXPECT_TRUE(dockHeld());
}

TEST_F(Termination, TheQuestionIsAskedWithItsTextsAndRestoreAndQuitRestores) {
    launch(/*confirm=*/true);
    mac.alerts.pressNext("Restore & Quit");
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    EXPECT_TRUE(mac.alerts.shown().empty()) << "the question comes from the main queue, after the reply";
    int activations = mac.panels.activationCount();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.panels.activationCount(), activations + 1) << "the question comes to the front";
    ASSERT_EQ(mac.alerts.shown().size(), 1u);
    EXPECT_EQ(
        mac.alerts.shown()[0],
        (AlertSpec{AlertStyle::informational,
                   "Restore macOS Dock?",
                   "Quorvantile changed your Dock settings. Restore the previous Dock state before quitting?",
                   {"Restore & Quit", "Quit Without Restoring", "Cancel"}}));
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{true});
    EXPECT_EQ(harness.dockPreferences(), userDock);
    EXPECT_EQ(harness.app->dockRestoreDecision(), Decision::restore);
}

TEST_F(Termination, CancelKeepsRunningAndTheNextQuitAsksAgain) {
    launch(/*confirm=*/true);
    auto hidden = harness.dockPreferences();
    mac.alerts.pressNext("Cancel");
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{false});
    EXPECT_EQ(harness.dockPreferences(), hidden);
    EXPECT_EQ(harness.app->dockRestoreDecision(), Decision::undecided);

    mac.alerts.closeNext();  // closing the alert counts as Cancel
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(harness.terminateReplies, (std::vector<bool>{false, false}));

    mac.alerts.pressNext("Quit Without Restoring");
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.alerts.shown().size(), 3u);
    EXPECT_EQ(harness.terminateReplies, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(harness.app->dockRestoreDecision(), Decision::skip);
    harness.app->applicationWillTerminate();
    EXPECT_EQ(harness.dockPreferences(), hidden) << "quitting without restoring leaves the Dock hidden";
}

TEST_F(Termination, TwoQuitsInQuickSuccessionAskOnce) {
    launch(/*confirm=*/true);
    mac.alerts.pressNext("Restore & Quit");
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{true});
}

TEST_F(Termination, ASignalWhileTheQuestionIsPendingRestoresWithoutWaiting) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGTERM), 0);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty()) << "nobody is asked once the process is ending";
}

TEST_F(Termination, ASignalWhileTheQuestionIsOnScreenWinsOverTheLateAnswer) {
    launch(/*confirm=*/true);
    mac.alerts.whileNextIsShown([&] { EXPECT_EQ(harness.app->handleTerminationSignal(SIGINT), 0); });
    mac.alerts.pressNext("Quit Without Restoring");
    EXPECT_EQ(harness.app->applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    EXPECT_TRUE(harness.terminateReplies.empty()) << "the process is already ending";
    EXPECT_EQ(harness.app->dockRestoreDecision(), Decision::undecided);
}

TEST_F(Termination, TheSignalPathAndTheLastDelegateCallRestoreOnceBetweenThem) {
    launch(/*confirm=*/true);
    int restartsBefore = mac.dock.restartCount();
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGINT), 0);
    EXPECT_EQ(mac.dock.restartCount(), restartsBefore + 1);
    EXPECT_EQ(harness.dockPreferences(), userDock);

    // The user hides the Dock by hand before the process is gone: nothing puts it back again.
    harness.app->dockIntegrationController().apply(true);
    auto hiddenAgain = harness.dockPreferences();
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGTERM), 0);
    harness.app->applicationWillTerminate();
    EXPECT_EQ(harness.dockPreferences(), hiddenAgain);
}

TEST_F(Termination, ARestoreThatCannotWriteKeepsTheRecordForTheNextRun) {
    launch(/*confirm=*/false);
    mac.preferences.failWrites(sim::kDockDomain, true);
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGTERM), 0);
    EXPECT_TRUE(mac.preferences.value(kStandardDefaultsDomain, "quorvantile.dock.overrideState"));
    harness.app.reset();

    // The next run, told not to hide the Dock, puts back what the first run recorded.
    mac.preferences.failWrites(sim::kDockDomain, false);
    SettingsStore store(mac.preferences, mac.bundles, mac.log);
    ASSERT_TRUE(store.applyUpdate("dock.hideDockOnLaunch", false));
    auto permissions = test::AppHarness::makePermissionCenter(mac);
    auto app = test::AppHarness::makeApp(mac, store, *permissions, [](const AppDelegate::LaunchContext&) {
        return std::make_shared<test::RecordingWindowCoordinator>();
    });
    app->applicationDidFinishLaunching();
    EXPECT_EQ(harness.dockPreferences(), userDock);
    EXPECT_FALSE(mac.preferences.value(kStandardDefaultsDomain, "quorvantile.dock.overrideState"));
}

TEST_F(Termination, EveryWayOutFlushesThePreferences) {
    launch(/*confirm=*/false, /*restoreOnQuit=*/false);
    int before = mac.preferences.synchronizeCount(kStandardDefaultsDomain);
    EXPECT_EQ(harness.app->handleTerminationSignal(SIGTERM), 0);
    EXPECT_EQ(mac.preferences.synchronizeCount(kStandardDefaultsDomain), before + 1);
    harness.app->applicationWillTerminate();
    EXPECT_EQ(mac.preferences.synchronizeCount(kStandardDefaultsDomain), before + 2);

    mac.preferences.failSynchronize(kStandardDefaultsDomain, true);
    harness.app->applicationWillTerminate();
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "preferences not flushed"));
}

}  // namespace
}  // namespace qvt
