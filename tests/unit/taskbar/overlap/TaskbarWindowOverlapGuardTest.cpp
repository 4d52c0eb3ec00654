/*
 * Runs the overlap guard on a simulated Mac and checks which windows it fits above the taskbar's
 * band, when it does so and when it leaves them alone. Tests open or move windows on the simulated
 * desktop, advance the simulated clock and read the frames back. The guard learns of a window from
 * its periodic scan or, in the front application, from an observer, and fits it once its frame has
 * kept still. It reaches Accessibility through a counting wrapper, so the tests can also tell
 * attempts from results; frames set directly on the desktop are not counted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"

namespace qvt {
namespace {

using Guard = TaskbarWindowOverlapGuard;

// The simulated Mac's Accessibility, counting the writes made through it.
class CountingAccessibility final : public Accessibility {
public:
    // Keeps only a reference, so the wrapped object has to outlive this one.
    explicit CountingAccessibility(Accessibility& inner) : inner_(inner) {}
    bool isProcessTrusted(TrustPrompt prompt) override { return inner_.isProcessTrusted(prompt); }
    AXElement applicationElement(int pid) override { return inner_.applicationElement(pid); }
    AXRead copyAttributeValue(AXElement element, const std::string& attribute) override {
        return inner_.copyAttributeValue(element, attribute);
    }
    bool isAttributeSettable(AXElement element, const std::string& attribute) override {
        return inner_.isAttributeSettable(element, attribute);
    }
    // Counted before the call is passed on, so a refused write counts too. An unchanged count
    // therefore means that nothing was even attempted.
    int setAttributeValue(AXElement element, const std::string& attribute, const AXValue& value) override {
        ++writes;
        return inner_.setAttributeValue(element, attribute, value);
    }
    std::vector<std::string> actionNames(AXElement element) override { return inner_.actionNames(element); }
    int performAction(AXElement element, const std::string& action) override {
        return inner_.performAction(element, action);
    }
    // The request is recorded before the simulated failure, so failed attempts show up in the list
    // as well. While failures are on, the wrapped object is not asked at all.
    std::unique_ptr<AXObserver> createObserver(int pid, Notification callback) override {
        observerRequests.push_back(pid);
        if (failsObserverCreation) return nullptr;
        return inner_.createObserver(pid, std::move(callback));
    }

    int writes = 0;
    std::vector<int> observerRequests;  // the process of every observer asked for
    bool failsObserverCreation = false;

private:
    Accessibility& inner_;
};

// One 1440 x 900 display with a 48-point taskbar: its band begins at y = 852. TextEdit runs and is
// in front; Accessibility is granted.
class OverlapGuard : public ::testing::Test {
protected:
    static constexpr double kTopY = 852;

    void SetUp() override {
        mac.privacy.grant(sim::PrivacyService::accessibility);
        ASSERT_TRUE(mac.workspace.installApp({.name = "TextEdit", .bundleIdentifier = "com.apple.TextEdit"}));
        pid = mac.workspace.launchApp("com.apple.TextEdit")->processIdentifier;
        mac.workspace.activate(pid, ActivationOptions::none);
        // Lets everything queued by the launch and the activation finish before a test creates its
        // guard.
        mac.runtime.runUntilIdle();
    }

    // The guard gets the counting wrapper in place of the simulated Mac's own Accessibility. The
    // height is read from the fixture at each call, so a test can change it; the function captures
    // the fixture, which the guard must not outlive.
    std::shared_ptr<Guard> makeGuard() {
        return Guard::create(
            {mac.runtime, mac.log, mac.workspace, accessibility, mac.screens, mac.windowServer},
            [this](const Screen&) { return taskbarHeight; });
    }
    void start() {
        guard = makeGuard();
        guard->start();
        // Does the work that is already due without moving the clock, so a settling wait begun by
        // the first scan still has its full length ahead.
        mac.runtime.runUntilIdle();
    }
    // The frame argument replaces any frame in the given spec. The window belongs to TextEdit, the
    // application in front unless a test changes that.
    std::uint32_t openWindow(Rect frame, sim::SimWindowSpec spec = {}) {
        spec.frame = frame;
        return mac.desktop.openWindow(pid, spec);
    }
    Rect frameOf(std::uint32_t window) { return mac.desktop.window(window)->frame; }
    // Counts only messages equal to the whole text, not those that merely contain it.
    int linesWith(std::string_view text) const {
        int count = 0;
        for (const auto& entry : mac.log.entries()) count += entry.message == text;
        return count;
    }
    // Until a full scan and the settling check after it have run.
    void scanAndSettle() {
        mac.runtime.advance(Guard::kScanInterval);
        // A separate step, because the scan may come at the very end of the first one; a window
        // first seen then still gets its full settling time.
        mac.runtime.advance(Guard::kSettleSeconds);
    }

    // The order of these members matters: the wrapper refers to the simulated Mac and the guard
    // uses both, so the guard comes last and is destroyed first.
    sim::SimMac mac;
    CountingAccessibility accessibility{mac.accessibility};
    int pid = 0;
    double taskbarHeight = 48;
    std::shared_ptr<Guard> guard;
};

TEST_F(OverlapGuard, OnlyStandardWindowsReachingIntoTheBandAreFitted) {
    struct Case {
        const char* name;
        Rect frame;
        sim::SimWindowSpec spec;
        bool fitted;
    };
    auto withSubrole = [](const char* subrole) {
        sim::SimWindowSpec spec;
        spec.subrole = subrole;
        return spec;
    };
    sim::SimWindowSpec minimised;
    minimised.minimized = true;
    sim::SimWindowSpec small;
    // A minimum below 39 points, so that the window's own limit does not conflict with the frame
    // it is opened with.
    small.minimumSize = {20, 20};
    // The sheet, panels, dialog and minimised window share the frame of the standard window that
    // is fitted, so only their kind or state can be what spares them.
    const std::vector<Case> cases = {
        {"bottom at top + 1", {{100, 453}, {600, 400}}, {}, false},
        {"bottom at top + 1.5", {{100, 453.5}, {600, 400}}, {}, true},
        {"standard window", {{100, 500}, {600, 500}}, {}, true},
        {"39 points high", {{100, 840}, {600, 39}}, small, false},
        {"sheet", {{100, 500}, {600, 500}}, withSubrole("AXSheet"), false},
        {"floating window", {{100, 500}, {600, 500}}, withSubrole("AXFloatingWindow"), false},
        {"utility window", {{100, 500}, {600, 500}}, withSubrole("AXUtilityWindow"), false},
        {"system dialog", {{100, 500}, {600, 500}}, withSubrole("AXSystemDialog"), false},
        {"minimised", {{100, 500}, {600, 500}}, minimised, false},
        {"full screen", {{0, 0}, {1440, 900}}, {}, false},
        {"on no display", {{3000, 500}, {600, 500}}, {}, false},
    };
    // One guard runs through all the cases. Each window is opened after the start and closed again
    // before the next, so it is found by a later scan and met alone.
    start();
    for (const Case& c : cases) {
        std::uint32_t window = openWindow(c.frame, c.spec);
        scanAndSettle();
        EXPECT_EQ(frameOf(window) != c.frame, c.fitted) << c.name;
        if (c.fitted) {
            // One point past the band's start is tolerated, the same allowance that leaves the
            // first case alone.
            EXPECT_LE(frameOf(window).maxY(), kTopY + 1) << c.name;
        }
        mac.desktop.closeWindow(window);
    }
}

TEST_F(OverlapGuard, AWindowSeenForTheFirstTimeIsFittedOnceItKeptStillFor22Hundredths) {
    // Opened before the guard starts, so the scan at the start sees it and the settling time runs
    // from there.
    std::uint32_t window = openWindow({{100, 500}, {600, 500}});
    start();
    EXPECT_EQ(frameOf(window), (Rect{{100, 500}, {600, 500}}));
    // Stops 0.01 s short of the settling time, then goes exactly up to it, which pins the moment
    // of the fitting from both sides. The new height is 852 - 500 = 352.
    mac.runtime.advance(Guard::kSettleSeconds - 0.01);
    EXPECT_EQ(frameOf(window).height(), 500);
    mac.runtime.advance(0.01);
    EXPECT_EQ(frameOf(window), (Rect{{100, 500}, {600, kTopY - 500}}));
}

TEST_F(OverlapGuard, AWindowBeingDraggedIsLeftAloneUntilItStops) {
    start();
    // A window of an application in the background: only the scans see it.
    ASSERT_TRUE(mac.workspace.installApp({.name = "Preview", .bundleIdentifier = "com.apple.Preview"}));
    // Launched but not activated, so TextEdit stays in front and no observer reports this window's
    // moves.
    int background = mac.workspace.launchApp("com.apple.Preview")->processIdentifier;
    std::uint32_t window = mac.desktop.openWindow(background, {.frame = {{100, 500}, {600, 500}}});
    mac.runtime.advance(Guard::kScanInterval);
    // Moved a little every 0.2 s: every check finds a new frame, for as long as the checks last.
    for (int step = 1; step <= 20; ++step) {
        mac.desktop.setFrame(window, {{100.0 + step, 500}, {600, 500}});
        // Shorter than the settling time, so the window has not kept one frame long enough when it
        // moves again. The height is checked at each step because a fitting in mid-drag would show
        // there first.
        mac.runtime.advance(0.2);
        ASSERT_EQ(frameOf(window).height(), 500) << "step " << step;
    }
    // Still now; the checks gave up after 17 runs, so the next scan fits it.
    mac.runtime.advance(Guard::kScanInterval - 4.0 + Guard::kSettleSeconds + 0.01);
    // The 4.0 taken off the wait is the 20 steps of 0.2 s already spent, so the clock now stands
    // just past the settling check that follows the next scan.
    EXPECT_EQ(frameOf(window).height(), kTopY - 500);
}

TEST_F(OverlapGuard, ClampGeometryShortensOrMovesAndNeverLeavesASliverOrAnOverlap) {
    struct Case {
        const char* name;
        Rect frame;
        Size minimumSize;
        bool sizeUnsettable;
        Rect expected;
    };
    // The room above the band is 852 minus the top. At 842 that is 10 points, a sliver, so the
    // window keeps its 300 and moves to 552. At 700 it is 152, but a minimum of 250 stops the
    // shrinking there and the top goes to 602. In the last case 852 - 870 = -18 is held at 0, so
    // the window ends at 870.
    const std::vector<Case> cases = {
        {"shortened", {{100, 400}, {600, 500}}, {120, 60}, false, {{100, 400}, {600, kTopY - 400}}},
        {"top below the band moves up",
         {{100, 860}, {600, 300}},
         {120, 60},
         false,
         {{100, kTopY - 300}, {600, 300}}},
        {"would be a sliver: moves up",
         {{100, 842}, {600, 300}},
         {120, 60},
         false,
         {{100, kTopY - 300}, {600, 300}}},
        {"minimum size refuses: moves up",
         {{100, 700}, {600, 300}},
         {120, 250},
         false,
         {{100, kTopY - 250}, {600, 250}}},
        {"size not settable: moves up",
         {{100, 700}, {600, 300}},
         {120, 60},
         true,
         {{100, kTopY - 300}, {600, 300}}},
        {"taller than the room: top stays on the display",
         {{100, 100}, {600, 880}},
         {120, 870},
         false,
         {{100, 0}, {600, 870}}},
    };
    start();
    for (const Case& c : cases) {
        sim::SimWindowSpec spec;
        spec.minimumSize = c.minimumSize;
        std::uint32_t window = openWindow(c.frame, spec);
        if (c.sizeUnsettable) {
            // Set on this one window's size and before the scan, so the guard can still change its
            // position.
            mac.accessibility.injectFault(mac.accessibility.windowElement(window), kAXSize,
                                          sim::AXFault::unsettable);
        }
        scanAndSettle();
        EXPECT_EQ(frameOf(window), c.expected) << c.name;
        mac.desktop.closeWindow(window);
    }
}

TEST_F(OverlapGuard, AWindowThatCannotBeFittedIsNotTriedAgainUntilItChanges) {
    start();
    sim::SimWindowSpec tall;
    // A minimum of 870 is more than the 852 points of room. The best possible result still reaches
    // 18 points into the band, so each scan would try again if the guard did not remember the
    // frame it had reached.
    tall.minimumSize = {120, 870};
    std::uint32_t window = openWindow({{100, 100}, {600, 880}}, tall);
    scanAndSettle();
    ASSERT_EQ(frameOf(window), (Rect{{100, 0}, {600, 870}}));
    int writes = accessibility.writes;
    mac.runtime.advance(3 * Guard::kScanInterval);
    // Three more scans see the same frame and do not attempt a single write.
    EXPECT_EQ(accessibility.writes, writes);
    // Moved by the user, it is tried again.
    mac.desktop.setFrame(window, {{200, 100}, {600, 870}});
    mac.runtime.advance(1.0);
    // The new frame differs from the remembered one, which makes the window worth trying again. It
    // is already at its minimum height, so only its top changes.
    EXPECT_EQ(frameOf(window), (Rect{{200, 0}, {600, 870}}));
}

TEST_F(OverlapGuard, TheFocusedWindowIsFittedWithoutWaitingForAScanButNotAFocusedPanel) {
    start();
    sim::SimWindowSpec panel;
    panel.subrole = "AXFloatingWindow";
    std::uint32_t floating = openWindow({{100, 100}, {300, 300}}, panel);
    mac.desktop.focusWindow(floating);
    // The guard has to learn of the new focus before the window moves, or the move would not be
    // reported to it.
    mac.runtime.runUntilIdle();
    mac.desktop.setFrame(floating, {{100, 700}, {300, 300}});
    mac.runtime.advance(1.0);
    // The panel reaches into the band at 700 + 300 = 1000, and having the focus does not make up
    // for its subrole.
    EXPECT_EQ(frameOf(floating), (Rect{{100, 700}, {300, 300}}));

    std::uint32_t document = openWindow({{100, 100}, {600, 500}});
    mac.desktop.focusWindow(document);
    mac.runtime.runUntilIdle();
    mac.desktop.setFrame(document, {{100, 600}, {600, 500}});
    // Only 1.5 s have passed since the start, too little for another scan, so this fitting must
    // come from the observer.
    mac.runtime.advance(0.5);
    EXPECT_EQ(frameOf(document), (Rect{{100, 600}, {600, kTopY - 600}}));
    EXPECT_EQ(frameOf(floating), (Rect{{100, 700}, {300, 300}}));
}

TEST_F(OverlapGuard, AWallClockStepDoesNotHoldAFittingBack) {
    std::uint32_t window = openWindow({{100, 500}, {600, 500}});
    start();
    // The clock goes back an hour between the first sight of the window and its check. If the
    // waiting time were taken from the wall clock it would come out negative and the window would
    // not be fitted; it has to come from a clock that only runs forward.
    mac.runtime.shiftWallClock(-3600);
    mac.runtime.advance(Guard::kSettleSeconds);
    EXPECT_EQ(frameOf(window).height(), kTopY - 500);
}

TEST_F(OverlapGuard, WithoutTrustOrABandNothingIsTouchedAndEachReasonIsLoggedOnce) {
    struct Case {
        const char* name;
        bool trusted;
        double height;
        const char* line;
    };
    // The last height is too tall for this display: 500 of 900 is about 0.556, above the limit of
    // 0.55. It gives the same log line as having no taskbar at all.
    for (const Case& c : std::vector<Case>{
             {"no trust", false, 48, "Disabled: Accessibility permission not granted"},
             {"no taskbar", true, 0,
              "Disabled: unable to compute reasonable screen constraints (taskbar boundary)."},
             {"band too tall", true, 500,
              "Disabled: unable to compute reasonable screen constraints (taskbar boundary)."},
         }) {
        // Each case counts its own lines, since two of them expect the same text.
        mac.log.clear();
        if (!c.trusted) mac.privacy.revoke(sim::PrivacyService::accessibility);
        // Needed after the first case, which has taken the permission away.
        if (c.trusted) mac.privacy.grant(sim::PrivacyService::accessibility);
        taskbarHeight = c.height;
        std::uint32_t window = openWindow({{100, 500}, {600, 500}});
        start();
        mac.runtime.advance(3 * Guard::kScanInterval);
        EXPECT_EQ(frameOf(window), (Rect{{100, 500}, {600, 500}})) << c.name;
        // Several scans have met the same obstacle by now, and the reason must still have been
        // logged only once.
        EXPECT_EQ(linesWith(c.line), 1) << c.name;
        // A fresh guard for each case also means a fresh memory of what has been logged.
        guard.reset();
        mac.desktop.closeWindow(window);
    }
}

TEST_F(OverlapGuard, TheObserverMovesToANewlyActivatedApplication) {
    std::uint32_t editing = openWindow({{100, 100}, {600, 500}});
    mac.desktop.focusWindow(editing);
    start();
    mac.runtime.advance(1.0);  // the focused window's first check has found nothing to fit
    ASSERT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"}));
    int notes = mac.workspace.launchApp("com.apple.Notes")->processIdentifier;
    std::uint32_t note = mac.desktop.openWindow(notes, {.frame = {{200, 100}, {500, 400}}});
    // Focused before its application comes to the front, so the guard finds a focused window there
    // as soon as it turns to Notes.
    mac.desktop.focusWindow(note);
    mac.workspace.activate(notes, ActivationOptions::none);
    mac.runtime.runUntilIdle();
    // One request for each application, in the order they came to the front: the guard does not
    // ask again for one it already observes.
    EXPECT_EQ(accessibility.observerRequests, (std::vector<int>{pid, notes}));

    // Between two scans only the front application's windows are fitted at once.
    mac.desktop.setFrame(note, {{200, 600}, {500, 400}});
    mac.desktop.setFrame(editing, {{100, 600}, {600, 500}});
    // Both windows were moved into the band at the same moment, and this wait ends before the next
    // scan. Only the one with an observer can have been fitted.
    mac.runtime.advance(0.5);
    EXPECT_EQ(frameOf(note), (Rect{{200, 600}, {500, kTopY - 600}}));
    EXPECT_EQ(frameOf(editing), (Rect{{100, 600}, {600, 500}}));
}

TEST_F(OverlapGuard, NothingIsObservedWhileThisProgramIsInFront) {
    std::uint32_t editing = openWindow({{100, 100}, {600, 500}});
    mac.desktop.focusWindow(editing);
    start();
    mac.runtime.advance(1.0);  // the focused window's first check has found nothing to fit
    // Given the process number of the simulated runtime itself, so that the guard can recognise it
    // as its own program.
    auto own = mac.workspace.launchProcess({.processIdentifier = mac.runtime.processId(),
                                            .bundleIdentifier = "com.quorvantile.macos",
                                            .localizedName = "Quorvantile"});
    mac.workspace.activate(own.processIdentifier, ActivationOptions::none);
    mac.runtime.runUntilIdle();
    // An extra tick by hand: not only the activation but also the regular work must refrain from
    // observing this program.
    guard->tick();
    mac.runtime.runUntilIdle();

    mac.desktop.setFrame(editing, {{100, 600}, {600, 500}});
    mac.runtime.advance(1.0);
    EXPECT_EQ(frameOf(editing), (Rect{{100, 600}, {600, 500}})) << "no observer left on TextEdit";
    // The single request is the one for TextEdit at the start; none was made for this program.
    EXPECT_EQ(accessibility.observerRequests, (std::vector<int>{pid}));
    // Windows in the background are still covered by the scan, which does not depend on an
    // observer.
    mac.runtime.advance(Guard::kScanInterval);
    EXPECT_EQ(frameOf(editing).height(), kTopY - 600) << "the scans go on";
}

TEST_F(OverlapGuard, AFailedObserverIsLoggedAndTriedAgainAtTheNextTick) {
    std::uint32_t editing = openWindow({{100, 100}, {600, 500}});
    mac.desktop.focusWindow(editing);
    accessibility.failsObserverCreation = true;
    start();
    // The wrapper returned no observer, and the failure is logged with the process and the general
    // Accessibility error code.
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "AXObserverCreate failed pid=" + std::to_string(pid) +
                                                      " code=" + std::to_string(kAXErrorFailure)));

    accessibility.failsObserverCreation = false;
    mac.runtime.advance(Guard::kScanInterval);
    // The second request comes from the tick, without any new activation of the application.
    EXPECT_EQ(accessibility.observerRequests, (std::vector<int>{pid, pid}));
    mac.desktop.setFrame(editing, {{100, 600}, {600, 500}});
    // Too short to wait for another scan, so the fitting shows that the second observer really
    // works.
    mac.runtime.advance(0.5);
    EXPECT_EQ(frameOf(editing).height(), kTopY - 600);
}

TEST_F(OverlapGuard, WhatIsKnownOfAWindowUnseenForTwoSecondsIsForgotten) {
    // A window of a background application that cannot be fitted: only the scans see it, and they
    // leave it alone while they remember it.
    ASSERT_TRUE(mac.workspace.installApp({.name = "Preview", .bundleIdentifier = "com.apple.Preview"}));
    int background = mac.workspace.launchApp("com.apple.Preview")->processIdentifier;
    sim::SimWindowSpec tall;
    tall.frame = {{100, 100}, {600, 880}};
    // Higher than the 852 points of room, so the window stays partly in the band and only the
    // guard's memory of it prevents new attempts.
    tall.minimumSize = {120, 870};
    std::uint32_t window = mac.desktop.openWindow(background, tall);
    start();
    scanAndSettle();  // fitted as far as it goes, then known with that frame, last seen by the check
    ASSERT_EQ(frameOf(window), (Rect{{100, 0}, {600, 870}}));
    int writes = accessibility.writes;
    // Hides the window, lets the given time pass and ticks by hand, so that a scan misses it at an
    // exact age. Then it is shown and scanned again, with time for a fitting to follow if it
    // counts as new. The writes tell the two outcomes apart, as the frame ends up the same.
    auto scanWhileHidden = [&](double hiddenFor) {
        mac.desktop.setMinimized(window, true);
        mac.runtime.advance(hiddenFor);
        guard->tick();
        mac.runtime.runUntilIdle();
        mac.desktop.setMinimized(window, false);
        guard->tick();
        mac.runtime.advance(Guard::kSettleSeconds);
    };

    // Out of sight for a scan 1.9 s after it was last seen: still known, so not tried again.
    scanWhileHidden(Guard::kObservationLifetime - 0.1);
    EXPECT_EQ(accessibility.writes, writes);

    // Out of sight for a scan just over 2.0 s after: forgotten, so tried again as a new window.
    scanWhileHidden(Guard::kObservationLifetime + 0.01 - Guard::kSettleSeconds);
    // The settling time was taken off because the window was last seen by the tick before the
    // helper's final wait. That wait already counts towards its age, which comes to 2.01 s at the
    // scan that misses it.
    EXPECT_GT(accessibility.writes, writes);
}

TEST_F(OverlapGuard, TrustLostMidRunCancelsThePendingFittings) {
    std::uint32_t editing = openWindow({{100, 100}, {600, 500}});
    mac.desktop.focusWindow(editing);
    start();
    mac.desktop.setFrame(editing, {{100, 600}, {600, 500}});
    // No simulated time passes here, so the fitting is pending but not yet due.
    mac.runtime.runUntilIdle();  // the move is seen; its fitting waits for the window to keep still

    mac.privacy.revoke(sim::PrivacyService::accessibility);
    // The tick notices the lost permission while it is missing. It is granted again before the
    // fitting would be due, so a check made only at that moment would pass; the window stays put
    // only if the pending work was really dropped.
    guard->tick();
    mac.runtime.runUntilIdle();
    mac.privacy.grant(sim::PrivacyService::accessibility);
    mac.runtime.advance(1.0);
    // The observer must be gone as well, and no scan has come round yet.
    EXPECT_EQ(frameOf(editing), (Rect{{100, 600}, {600, 500}}));

    mac.runtime.advance(Guard::kScanInterval);
    EXPECT_EQ(frameOf(editing).height(), kTopY - 600) << "the next tick builds everything again";
}

TEST_F(OverlapGuard, StartingTwiceKeepsOneTimer) {
    start();
    // The second call must leave the running guard as it is: still started, and fitting a new
    // window after one scan and its settling time as before.
    guard->start();
    EXPECT_TRUE(guard->isStarted());
    std::uint32_t window = openWindow({{100, 500}, {600, 500}});
    mac.runtime.advance(Guard::kScanInterval + Guard::kSettleSeconds);
    EXPECT_EQ(frameOf(window).height(), kTopY - 500);
}

TEST_F(OverlapGuard, AGuardThatIsGoneLeavesNothingBehind) {
    std::uint32_t window = openWindow({{100, 500}, {600, 500}});
    start();
    // The scan at the start has already seen the window, so its fitting is still waiting when the
    // guard is released. Neither that nor a later scan may touch the window, though the clock runs
    // on for two intervals.
    guard.reset();
    mac.runtime.advance(2 * Guard::kScanInterval);
    EXPECT_EQ(frameOf(window), (Rect{{100, 500}, {600, 500}}));
}

}  // namespace
}  // namespace qvt
