/*
 * Exercises the quit path of the application delegate on a simulated Mac and checks what becomes
 * of the user's Dock. Tests share a fixture that writes Dock preferences, launches the application
 * with chosen settings and then calls applicationShouldTerminate, handleTerminationSignal or
 * applicationWillTerminate directly. A question to the user is put on the main queue, so it
 * appears only once a test runs the simulated runtime; the answer then arrives in
 * harness.terminateReplies, not as a return value. The Dock's preferences, its restart count and
 * the alerts of the simulation show whether a restore happened, and how often.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using Reply = AppDelegate::TerminateReply;
using Decision = AppDelegate::DockRestoreDecision;

// A Dock the user set up: on the left, revealing itself at once, and a launch of the shell that
// hid it.
class Termination : public ::testing::Test {
protected:
    // The Dock is set up before any launch, so that userDock is a snapshot of the user's own state
    // and a restore can be compared with it as a whole.
    void SetUp() override {
        ASSERT_TRUE(mac.preferences.setValue(sim::kDockDomain, "autohide", PlistValue(false)));
        ASSERT_TRUE(mac.preferences.setValue(sim::kDockDomain, "orientation", PlistValue("left")));
        userDock = harness.dockPreferences();
    }

    // The settings are stored before harness.launch() because the Dock is hidden during the launch
    // itself.
    void launch(bool confirm, bool restoreOnQuit = true, bool hideOnLaunch = true) {
        harness.storeSetting("dock.confirmRestoreDockOnQuit", confirm);
        harness.storeSetting("dock.restoreDockOnQuit", restoreOnQuit);
        harness.storeSetting("dock.hideDockOnLaunch", hideOnLaunch);
        harness.launch();
        if (hideOnLaunch) {
            // Guards the tests that follow: had the launch not changed the Dock, a later
            // comparison with userDock would hold without any restore.
            ASSERT_NE(harness.dockPreferences(), userDock);
        }
    }
    // The controller has an override state as long as it still holds a record of the Dock it
    // changed.
    bool dockHeld() { return harness.app->dockIntegrationController().overrideState().has_value(); }

    test::AppHarness harness;
    // A shorthand into the harness, so it has to stay declared after it.
    sim::SimMac& mac = harness.mac;
    PlistValue::Dictionary userDock;
};

// The restore takes place inside applicationShouldTerminate, before it replies now; the
// preferences are compared at once, with no queue run in between. The later
// applicationWillTerminate must leave that result alone.
TEST_F(Termination, WithoutConfirmationTheDockIsRestoredAndTheQuitGoesThrough) {
    launch(/*confirm=*/false);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::now);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    // The decision is recorded as restore although nobody was asked.
    EXPECT_EQ(harness.app->delegate().dockRestoreDecision(), Decision::restore);
    harness.app->delegate().applicationWillTerminate();
    // A question would come from the main queue, so the queue has to run before the absence of
    // alerts proves anything.
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(harness.dockPreferences(), userDock);
}

// Confirmation and restoring are both on, but with nothing hidden at launch there is nothing to
// restore. The quit then needs neither a question nor a restart of the Dock.
TEST_F(Termination, ADockNeverHiddenQuitsAtOnceWithoutAQuestion) {
    launch(/*confirm=*/true, /*restoreOnQuit=*/true, /*hideOnLaunch=*/false);
    int restarts = mac.dock.restartCount();
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::now);
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(mac.dock.restartCount(), restarts);
}

// The restore setting outranks the confirmation: with restoring off there is no choice to offer,
// so no question comes up even though confirm is on. The quit request, the signal and the last
// delegate call are made in turn on one launch, and none of them may touch the Dock.
TEST_F(Termination, WithRestoreOffTheDockStaysHiddenOnEveryPath) {
    launch(/*confirm=*/true, /*restoreOnQuit=*/false);
    auto hidden = harness.dockPreferences();
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::now);
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    harness.app->delegate().applicationWillTerminate();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_EQ(harness.dockPreferences(), hidden);
    // The record of the user's Dock is kept as well, since nothing was put back.
    EXPECT_TRUE(dockHeld());
}

TEST_F(Termination, TheQuestionIsAskedWithItsTextsAndTheQueuesRunWhileItIsUp) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    EXPECT_TRUE(mac.alerts.shown().empty()) << "the question comes from the main queue, after the reply";
    // Counted after the reply and before the queue runs, so that the one extra activation belongs
    // to the question.
    int activations = mac.panels.activationCount();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.panels.activationCount(), activations + 1) << "the question comes to the front";
    ASSERT_EQ(mac.alerts.onScreen().size(), 1u);
    // The whole alert is compared, including the order of its buttons. Other tests press buttons
    // by these exact titles, so a change of wording has to be made there too.
    EXPECT_EQ(
        mac.alerts.shown()[0],
        (AlertSpec{AlertStyle::informational,
                   "Restore macOS Dock?",
                   "Quorvantile changed your Dock settings. Restore the previous Dock state before quitting?",
                   {"Restore & Quit", "Quit Without Restoring", "Cancel"}}));

    // Nothing waits for the answer: delayed work comes due and requests are answered meanwhile.
    bool ranMeanwhile = false;
    // Five simulated seconds pass with the alert up. If the question blocked the main queue, this
    // task would not come due and the request below would get no answer.
    ScopedTask meanwhile = mac.runtime.mainQueue().asyncAfter(5.0, [&] { ranMeanwhile = true; });
    mac.runtime.advance(5.0);
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_TRUE(harness.send("settings.snapshot").ok);
    EXPECT_EQ(mac.alerts.onScreen().size(), 1u);
    // The reply stays owed to the system until a button is pressed or the alert is closed.
    EXPECT_TRUE(harness.terminateReplies.empty());
}

// One answer of the user, given some time after the question came up.
struct AnswerCase {
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    std::string name;
    std::optional<std::string> button;  // nothing: the alert is closed without a button
    // The value expected in terminateReplies: true lets the quit go on, false calls it off.
    bool quits;
    Decision decision;
    // Whether the Dock equals the user's snapshot after the answer; otherwise it must still equal
    // the hidden state.
    bool restoresDock;
};

class TerminationAnswer : public Termination, public ::testing::WithParamInterface<AnswerCase> {};

// Runs once for each AnswerCase: ask, let time pass, answer, then compare the reply, the decision
// and the Dock.
TEST_P(TerminationAnswer, ComesLaterThroughTheReply) {
    const AnswerCase& answer = GetParam();
    launch(/*confirm=*/true);
    auto hidden = harness.dockPreferences();
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    // Half a minute without an answer yields no reply, so the question does not settle itself
    // within that time.
    mac.runtime.advance(30.0);
    EXPECT_TRUE(harness.terminateReplies.empty());
    // The answer takes effect within this call: the checks below run without another turn of the
    // queue.
    ASSERT_TRUE(answer.button ? mac.alerts.press(*answer.button) : mac.alerts.close());
    EXPECT_TRUE(mac.alerts.onScreen().empty());
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{answer.quits});
    EXPECT_EQ(harness.app->delegate().dockRestoreDecision(), answer.decision);
    EXPECT_EQ(harness.dockPreferences(), answer.restoresDock ? userDock : hidden);
    // A cancelled quit has no last delegate call, so applicationWillTerminate is made only for the
    // answers that end the application.
    if (answer.quits) {
        harness.app->delegate().applicationWillTerminate();
        EXPECT_EQ(harness.dockPreferences(), answer.restoresDock ? userDock : hidden)
            << "the last delegate call keeps to the answer";
    }
}

// Cancel and Closed expect the same outcome and differ only in how the alert goes away. The lambda
// takes each test's name from the case, as in ComesLaterThroughTheReply/Cancel.
INSTANTIATE_TEST_SUITE_P(
    EachButton, TerminationAnswer,
    ::testing::Values(AnswerCase{"RestoreAndQuit", "Restore & Quit", true, Decision::restore, true},
                      AnswerCase{"QuitWithoutRestoring", "Quit Without Restoring", true, Decision::skip,
                                 false},
                      AnswerCase{"Cancel", "Cancel", false, Decision::undecided, false},
                      AnswerCase{"Closed", std::nullopt, false, Decision::undecided, false}),
    [](const auto& info) { return info.param.name; });

// Three quits on one launch: cancelled, closed, then carried out. terminateReplies gathers the
// answers and is not emptied between rounds, so it grows from {false} to {false, false} to {false,
// false, true}.
TEST_F(Termination, CancelKeepsRunningAndTheNextQuitAsksAgain) {
    launch(/*confirm=*/true);
    auto hidden = harness.dockPreferences();
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(mac.alerts.press("Cancel"));
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{false});
    EXPECT_EQ(harness.dockPreferences(), hidden);
    // The cancelled round leaves no decision behind; a leftover one could answer the next quit
    // without asking.
    EXPECT_EQ(harness.app->delegate().dockRestoreDecision(), Decision::undecided);

    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(mac.alerts.close());  // closing the alert counts as Cancel
    EXPECT_EQ(harness.terminateReplies, (std::vector<bool>{false, false}));

    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(mac.alerts.press("Quit Without Restoring"));
    // shown() counts the alerts of all three rounds, while onScreen() holds only those still up.
    EXPECT_EQ(mac.alerts.shown().size(), 3u);
    EXPECT_EQ(harness.terminateReplies, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(harness.app->delegate().dockRestoreDecision(), Decision::skip);
    harness.app->delegate().applicationWillTerminate();
    EXPECT_EQ(harness.dockPreferences(), hidden) << "quitting without restoring leaves the Dock hidden";
}

// Both requests arrive before the queue has run, so the second finds a question that is scheduled
// but not yet visible. They share one alert and one reply.
TEST_F(Termination, TwoQuitsInQuickSuccessionAskOnce) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(mac.alerts.press("Restore & Quit"));
    EXPECT_EQ(mac.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{true});
}

// Unlike two quits in quick succession, the queue runs between the requests here, so the second
// one finds the alert already on screen.
TEST_F(Termination, ASecondQuitWhileTheQuestionIsUpWaitsForTheSameAnswer) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(mac.alerts.onScreen().size(), 1u);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.alerts.shown().size(), 1u) << "no second question";
    EXPECT_TRUE(harness.terminateReplies.empty());
    ASSERT_TRUE(mac.alerts.press("Quit Without Restoring"));
    EXPECT_EQ(harness.terminateReplies, std::vector<bool>{true}) << "one answer for both";
    // A failed press shows that no second alert was waiting behind the first.
    EXPECT_FALSE(mac.alerts.press("Restore & Quit")) << "nothing more is on screen";
}

// The signal arrives between the later reply and the turn of the queue that would show the
// question. The Dock is restored inside the handler, and the question already scheduled must then
// not appear.
TEST_F(Termination, ASignalWhileTheQuestionIsPendingRestoresWithoutWaiting) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty()) << "nobody is asked once the process is ending";
}

TEST_F(Termination, ASignalWhileTheQuestionIsOnScreenTakesItAwayAndRestoresOnce) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(mac.alerts.onScreen().size(), 1u);
    // The baseline for both checks below: the signal adds one restart, and the last delegate call
    // adds none.
    int restarts = mac.dock.restartCount();
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    EXPECT_EQ(harness.dockPreferences(), userDock);
    EXPECT_EQ(mac.dock.restartCount(), restarts + 1);
    EXPECT_TRUE(mac.alerts.onScreen().empty()) << "the question is taken away unanswered";

    // A late answer finds nothing to press; the last delegate call restores nothing twice.
    EXPECT_FALSE(mac.alerts.press("Quit Without Restoring"));
    harness.app->delegate().applicationWillTerminate();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(harness.terminateReplies.empty()) << "the process is already ending";
    // The signal restores the Dock without recording an answer, so the decision stays undecided.
    // It cannot be used to tell whether the Dock was put back.
    EXPECT_EQ(harness.app->delegate().dockRestoreDecision(), Decision::undecided);
    EXPECT_EQ(mac.dock.restartCount(), restarts + 1);
    EXPECT_EQ(mac.alerts.shown().size(), 1u);
}

// Destroying the application is not an answer: the alert disappears, no reply is sent and the Dock
// stays hidden.
TEST_F(Termination, TheDelegateGoneWhileTheQuestionIsUpTakesItAway) {
    launch(/*confirm=*/true);
    auto hidden = harness.dockPreferences();
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(mac.alerts.onScreen().size(), 1u);
    harness.app.reset();
    EXPECT_TRUE(mac.alerts.onScreen().empty());
    EXPECT_FALSE(mac.alerts.press("Restore & Quit"));
    EXPECT_TRUE(harness.terminateReplies.empty());
    EXPECT_EQ(harness.dockPreferences(), hidden);
}

// The simulated queue belongs to mac and outlives the application. Whatever was scheduled for the
// question must therefore do nothing when its turn comes after the delegate has gone.
TEST_F(Termination, TheDelegateGoneBeforeTheQuestionComesUpAsksNobody) {
    launch(/*confirm=*/true);
    EXPECT_EQ(harness.app->delegate().applicationShouldTerminate(), Reply::later);
    harness.app.reset();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(mac.alerts.shown().empty());
    EXPECT_TRUE(harness.terminateReplies.empty());
}

// The restore is done once per process. The first signal uses it up, and later calls must not undo
// what the user does to the Dock afterwards.
TEST_F(Termination, TheSignalPathAndTheLastDelegateCallRestoreOnceBetweenThem) {
    launch(/*confirm=*/true);
    int restartsBefore = mac.dock.restartCount();
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGINT), 0);
    EXPECT_EQ(mac.dock.restartCount(), restartsBefore + 1);
    EXPECT_EQ(harness.dockPreferences(), userDock);

    // The user hides the Dock by hand before the process is gone: nothing puts it back again.
    harness.app->dockIntegrationController().apply(true);
    // A fresh snapshot, because it is this second hidden state that has to survive the calls
    // below.
    auto hiddenAgain = harness.dockPreferences();
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    harness.app->delegate().applicationWillTerminate();
    EXPECT_EQ(harness.dockPreferences(), hiddenAgain);
}

// The record of the user's Dock may be dropped only after the Dock has really been written. Here
// the write fails, so the record must survive the first run for the second to use.
TEST_F(Termination, ARestoreThatCannotWriteKeepsTheRecordForTheNextRun) {
    launch(/*confirm=*/false);
    // Only the Dock's domain refuses writes; the record lives in the standard defaults. The signal
    // handler still returns 0.
    mac.preferences.failWrites(sim::kDockDomain, true);
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    EXPECT_TRUE(mac.preferences.value(kStandardDefaultsDomain, "quorvantile.dock.overrideState"));
    // The application ends but mac lives on, so the preferences carry over as they would between
    // two real runs.
    harness.app.reset();

    // The next run, told not to hide the Dock, puts back what the first run recorded.
    mac.preferences.failWrites(sim::kDockDomain, false);
    auto app = test::AppHarness::makeApp(mac);
    // Switched off before the launch finishes; otherwise the second run would hide the Dock again
    // and the comparison with userDock would fail.
    ASSERT_TRUE(app->settingsStore().applyUpdate("dock.hideDockOnLaunch", false));
    app->delegate().applicationDidFinishLaunching();
    EXPECT_EQ(harness.dockPreferences(), userDock);
    // With the Dock written, the record is gone, so a later launch has nothing old to put back.
    EXPECT_FALSE(mac.preferences.value(kStandardDefaultsDomain, "quorvantile.dock.overrideState"));
}

// Restoring is off, which shows that the flush does not depend on a restore. The signal raises the
// count by one, and the last delegate call raises it by one more.
TEST_F(Termination, EveryWayOutFlushesThePreferences) {
    launch(/*confirm=*/false, /*restoreOnQuit=*/false);
    int before = mac.preferences.synchronizeCount(kStandardDefaultsDomain);
    EXPECT_EQ(harness.app->delegate().handleTerminationSignal(SIGTERM), 0);
    EXPECT_EQ(mac.preferences.synchronizeCount(kStandardDefaultsDomain), before + 1);
    harness.app->delegate().applicationWillTerminate();
    EXPECT_EQ(mac.preferences.synchronizeCount(kStandardDefaultsDomain), before + 2);

    // A failed flush is only logged; the call still returns normally.
    mac.preferences.failSynchronize(kStandardDefaultsDomain, true);
    harness.app->delegate().applicationWillTerminate();
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "preferences not flushed"));
}

}  // namespace
}  // namespace qvt
