/*
 * Drives the taskbar's window actions (click, activate, minimise, close) from end to end on a
 * simulated Mac and checks the resulting desktop, the window server calls and the log. Actions run
 * on a serial queue which the helpers drain before they return, so a test sees the finished
 * result. Time moves only when a test advances it, which makes the click debounce and the delayed
 * repeats of a restore exact. A change made directly on the desktop is followed by a refresh where
 * the provider's list must know of it before the click. The last tests cover what outlives an
 * action: pending repeats and cached elements.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowsFixture.h"

namespace qvt {
namespace {

class WindowActionsTest : public WindowsFixture {
protected:
    // Safari's window is opened last and Safari is activated, so safariWindow begins focused and
    // terminalWindow belongs to a background application. The tests rely on this start: a click
    // minimises the first and brings the second forward.
    void SetUp() override {
        safari = launch("Safari", "com.apple.Safari");
        terminal = launch("Terminal", "com.apple.Terminal");
        terminalWindow = open(terminal, "zsh", {{50, 50}, {600, 400}});
        safariWindow = open(safari, "Start Page");
        mac.workspace.activate(safari, ActivationOptions::none);
        start();
    }

    // Runs the action on the controller's action queue, as the application controller does.
    template <typename Action>
    auto act(Action action) {
        // The queued closure writes to this local by reference, which is valid because
        // runUntilIdle() drains the queue before act() returns. An action that did not run would
        // leave the zero value, false for a bool.
        decltype(action()) result{};
        actions->async([&] { result = action(); });
        mac.runtime.runUntilIdle();
        return result;
    }
    void click(std::uint32_t window) {
        // The closure returns a value because act() stores a result and can't hold void.
        act([&] {
            provider->handleTaskbarClick(window);
            return true;
        });
    }
    // Dereferences the lookup without a check, so the window must still be open.
    bool isMinimized(std::uint32_t window) { return mac.desktop.window(window)->minimized; }
    std::uint32_t frontWindow() { return mac.desktop.windows().front().number; }
    int frontmostPid() { return mac.workspace.frontmostApplication()->processIdentifier; }
    // Counts only calls with exactly this text, for connection 1 and this window; orderings of
    // other windows don't add to it.
    long orderCalls(std::uint32_t window) {
        auto calls = mac.windowServer.orderingCalls();
        auto text = "SLSOrderWindow(1," + std::to_string(window) + ",1,0)";
        return std::count(calls.begin(), calls.end(), text);
    }

    std::shared_ptr<DispatchQueue> actions = mac.runtime.makeSerialQueue(
        "com.quorvantile.macos.taskbarwindow.actions", QualityOfService::userInitiated);
    int safari = 0, terminal = 0;
    std::uint32_t safariWindow = 0, terminalWindow = 0;
};

TEST_F(WindowActionsTest, ClickingTheFocusedWindowMinimisesItAndAClickLaterRestoresIt) {
    click(safariWindow);
    EXPECT_TRUE(isMinimized(safariWindow));
    click(safariWindow);  // within 0.3 s: debounced
    EXPECT_TRUE(isMinimized(safariWindow));
    // Exactly 0.3 s after the first click is already late enough. It also shows that the swallowed
    // click did not restart the interval, if no time passed between the two.
    mac.runtime.advance(0.3);
    click(safariWindow);
    EXPECT_FALSE(isMinimized(safariWindow));
    EXPECT_EQ(frontWindow(), safariWindow);
}

TEST_F(WindowActionsTest, TheDebounceFollowsTheMonotonicClockNotTheWallClock) {
    click(safariWindow);
    // By the wall clock the second click comes 3599.7 s before the first, so a debounce that used
    // it would still swallow the click and leave the window minimised.
    mac.runtime.shiftWallClock(-3600);
    mac.runtime.advance(0.3);
    click(safariWindow);
    EXPECT_FALSE(isMinimized(safariWindow));
}

TEST_F(WindowActionsTest, ClickingAWindowOfABackgroundApplicationBringsItForwardAndNeverMinimises) {
    click(terminalWindow);
    EXPECT_FALSE(isMinimized(terminalWindow));
    EXPECT_EQ(frontmostPid(), terminal);
    EXPECT_EQ(frontWindow(), terminalWindow);
}

TEST_F(WindowActionsTest, TheFrontWindowOfTheFrontApplicationMinimisesEvenWithFocusInAPanel) {
    // The panel is newer and sits on layer 3, above the ordinary windows, so safariWindow must be
    // recognised as the application's front window without holding the focus itself.
    mac.desktop.openWindow(
        safari,
        {.title = "Downloads", .frame = {{900, 100}, {300, 400}}, .layer = 3, .subrole = "AXFloatingWindow"});
    provider->refreshNow();
    mac.runtime.runUntilIdle();
    click(safariWindow);
    EXPECT_TRUE(isMinimized(safariWindow));
}

TEST_F(WindowActionsTest, RestoringRepeatsAtSixtyAndHundredSixtyMillisecondsUnlessANewerActionCame) {
    mac.desktop.setMinimized(safariWindow, true);
    provider->refreshNow();
    mac.runtime.runUntilIdle();
    click(safariWindow);
    // The first pass runs at once, the second 60 ms after the click and the third at 160 ms, so
    // the count goes 1, 2, 3.
    EXPECT_EQ(orderCalls(safariWindow), 1);
    mac.runtime.advance(0.06);
    EXPECT_EQ(orderCalls(safariWindow), 2);
    mac.runtime.advance(0.10);
    EXPECT_EQ(orderCalls(safariWindow), 3);

    // Starts the count afresh. The click on the other window comes 30 ms after this activation,
    // before its first repeat, so both repeats must be dropped and the count stays 1. Had they
    // run, safariWindow would have come back over the window the user chose last.
    mac.windowServer.clearOrderingCalls();
    EXPECT_TRUE(act([&] { return provider->activateWindow(safariWindow); }));
    mac.runtime.advance(0.03);
    click(terminalWindow);
    mac.runtime.advance(0.2);
    EXPECT_EQ(orderCalls(safariWindow), 1);
    EXPECT_EQ(frontWindow(), terminalWindow);
}

TEST_F(WindowActionsTest, AWindowAccessibilityDoesNotExposeActivatesItsOwnerAndOrdersIt) {
    int player = launch("Player", "com.example.player");
    auto hidden = mac.desktop.openWindow(player, {.title = "Video", .accessible = false});
    // Puts another window in front, so that the hidden one can reach the front only through the
    // click.
    mac.desktop.raise(safariWindow);
    provider->refreshNow();
    mac.runtime.runUntilIdle();
    click(hidden);
    auto activations = mac.workspace.activations();
    // With no element to raise, the owner is activated with all its windows, and the window server
    // call then picks out the right one.
    EXPECT_EQ(activations.back(), (sim::SimWorkspace::Activation{player, ActivationOptions::allWindows}));
    EXPECT_EQ(orderCalls(hidden), 1);
    EXPECT_EQ(frontWindow(), hidden);
}

TEST_F(WindowActionsTest, AStaleCachedElementIsDroppedAndTheWindowSearchedAgain) {
    // This activation leaves an element in the cache, which the closing on the next line makes
    // stale.
    EXPECT_TRUE(act([&] { return provider->activateWindow(terminalWindow); }));
    mac.desktop.closeWindow(terminalWindow);
    // Lets the repeats at 60 and 160 ms pass, so they don't mix with the close that follows.
    mac.runtime.advance(0.2);
    // The new search finds nothing either, so the result is false: a window that is already gone
    // doesn't count as closed by this call.
    EXPECT_FALSE(act([&] { return provider->closeWindow(terminalWindow); }));
}

TEST_F(WindowActionsTest, ClosingPressesTheCloseButton) {
    EXPECT_TRUE(act([&] { return provider->closeWindow(terminalWindow); }));
    EXPECT_FALSE(mac.desktop.window(terminalWindow).has_value());
    // A number that belongs to no window fails in the same way as a button that can't be pressed.
    EXPECT_FALSE(act([&] { return provider->closeWindow(999999); }));
}

TEST_F(WindowActionsTest, ClosingAllWindowsOfAnApplication) {
    auto second = open(terminal, "bash");
    EXPECT_TRUE(act([&] { return provider->closeAllWindows("com.apple.Terminal"); }));
    EXPECT_FALSE(mac.desktop.window(terminalWindow).has_value());
    EXPECT_FALSE(mac.desktop.window(second).has_value());
    // Safari's window is the control: closing goes by bundle identifier and must leave other
    // applications alone.
    EXPECT_TRUE(mac.desktop.window(safariWindow).has_value());
}

TEST_F(WindowActionsTest, ClosingAllWindowsOfAnApplicationWithoutWindowsAsksAccessibilityNothing) {
    int notes = launch("Notes", "com.apple.Notes");
    EXPECT_FALSE(act([&] { return provider->closeAllWindows("com.apple.Notes"); }));
    // The count is of reads made on this application, so the call must return before it asks for
    // the application's windows.
    EXPECT_EQ(mac.accessibility.readCount(notes), 0);
}

TEST_F(WindowActionsTest, MinimisingPressesTheMinimiseButtonWhenTheAttributeCannotBeSet) {
    // Only setting the attribute fails, so the button remains as the second way, and the call
    // still reports success.
    mac.accessibility.injectFault(mac.accessibility.windowElement(terminalWindow), kAXMinimized,
                                  sim::AXFault::unsettable);
    EXPECT_TRUE(act([&] { return provider->setWindowMinimized(terminalWindow, true); }));
    EXPECT_TRUE(isMinimized(terminalWindow));

    mac.accessibility.injectFault(mac.accessibility.windowElement(safariWindow), kAXMinimized,
                                  sim::AXFault::unsettable);
    // Now both ways are blocked, the attribute and the button's press, and the result must be
    // false with the window left as it was.
    mac.accessibility.failAction(mac.accessibility.minimizeButtonElement(safariWindow), kAXPress, true);
    EXPECT_FALSE(act([&] { return provider->setWindowMinimized(safariWindow, true); }));
    EXPECT_FALSE(isMinimized(safariWindow));
}

TEST_F(WindowActionsTest, RestoringThroughSetWindowMinimizedBringsTheWindowBack) {
    mac.desktop.setMinimized(terminalWindow, true);
    // Passing false does more than clear the minimised state: it also brings the owning
    // application to the front, as a click would.
    EXPECT_TRUE(act([&] { return provider->setWindowMinimized(terminalWindow, false); }));
    EXPECT_FALSE(isMinimized(terminalWindow));
    EXPECT_EQ(frontmostPid(), terminal);
}

TEST_F(WindowActionsTest, ActivationThatHadNoEffectIsReportedAsFailure) {
    auto window = mac.accessibility.windowElement(terminalWindow);
    // Each way of bringing the window forward is blocked in turn: activating the application,
    // setting the window's and the application's attributes, and the window server. Without
    // mainConnectionID no ordering call is possible, and without getProcessForPID the front
    // process can't be set.
    mac.workspace.refuseActivation(terminal, true);
    mac.accessibility.injectFault(window, kAXMinimized, sim::AXFault::unsettable);
    mac.accessibility.injectFault(window, kAXMain, sim::AXFault::unsettable);
    mac.accessibility.injectFault(mac.accessibility.applicationElement(terminal), kAXFocusedWindow,
                                  sim::AXFault::unsettable);
    for (auto f : {WindowServerFunction::mainConnectionID, WindowServerFunction::getProcessForPID})
        mac.windowServer.setFunctionPresent(f, false);
    EXPECT_FALSE(act([&] { return provider->activateWindow(terminalWindow); }));
    // Only the application's activation works again; the other faults stay. That one effect is
    // enough for success.
    mac.workspace.refuseActivation(terminal, false);
    EXPECT_TRUE(act([&] { return provider->activateWindow(terminalWindow); }));
}

TEST_F(WindowActionsTest, WithoutTrustEveryActionFailsAndNothingIsLogged) {
    // Click logging is switched on because with it off the silence checked below would prove
    // little.
    provider = makeProvider(ClickLogging::on);
    start();
    mac.privacy.revoke(sim::PrivacyService::accessibility);
    // Drops what was logged during the start, so that only lines from the refused actions are
    // examined.
    mac.log.clear();
    EXPECT_FALSE(act([&] { return provider->activateWindow(terminalWindow); }));
    EXPECT_FALSE(act([&] { return provider->setWindowMinimized(safariWindow, true); }));
    EXPECT_FALSE(act([&] { return provider->closeWindow(terminalWindow); }));
    EXPECT_FALSE(act([&] { return provider->closeAllWindows("com.apple.Terminal"); }));
    click(safariWindow);
    EXPECT_FALSE(isMinimized(safariWindow));
    // Only the provider's own category has to be silent; entries of other categories are allowed.
    for (const auto& entry : mac.log.entries())
        EXPECT_NE(entry.category, "TaskbarWindowProvider") << entry.message;
    EXPECT_TRUE(mac.windowServer.orderingCalls().empty());
}

// The match is exact: "true", an empty text and a missing value all leave logging off.
TEST(ClickLoggingSwitch, OnlyTheText1TurnsItOn) {
    EXPECT_EQ(clickLoggingFor("1"), ClickLogging::on);
    for (const char* other : {"0", "true", ""}) EXPECT_EQ(clickLoggingFor(other), ClickLogging::off) << other;
    EXPECT_EQ(clickLoggingFor(std::nullopt), ClickLogging::off);
}

TEST_F(WindowActionsTest, DebugClicksLogTheDecision) {
    provider = makeProvider(ClickLogging::on);
    start();
    click(terminalWindow);
    EXPECT_TRUE(mac.log.contains(
        LogLevel::info, "Taskbar click windowId=" + std::to_string(terminalWindow) +
                            " pid=" + std::to_string(terminal) +
                            " minimized=false focused=false frontmostPid=" + std::to_string(safari)));
    // The elapsed time is 0.0 because the simulated clock stands still while the click is handled.
    EXPECT_TRUE(mac.log.contains(LogLevel::info, "Taskbar click finished windowId=" +
                                                     std::to_string(terminalWindow) + " elapsedMs=0.0"));
    // No time has passed since the first click, so this one falls within the 0.3 s and is logged
    // as debounced.
    click(terminalWindow);
    EXPECT_TRUE(mac.log.contains(LogLevel::info, "Taskbar click debounced windowId="));
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

// Without the other fixture's set-up, these tests start the provider themselves and keep their own
// queue, so they control when jobs and references end.
class WindowActionsLifetimeTest : public WindowsFixture {};

TEST_F(WindowActionsLifetimeTest, PendingPassesOfAReleasedProviderDoNothing) {
    int notes = launch("Notes", "com.apple.Notes");
    auto window = open(notes, "Groceries");
    provider->start(0.75, [](const TaskbarWindowSnapshot&) {});
    mac.runtime.runUntilIdle();
    auto actions = mac.runtime.makeSerialQueue("actions", QualityOfService::userInitiated);
    actions->async([p = provider, window] { p->activateWindow(window); });
    // The queue has to be drained before the reset below, since the waiting job holds its own copy
    // of the pointer.
    mac.runtime.runUntilIdle();
    auto callsAfterAction = mac.windowServer.orderingCalls().size();
    provider.reset();
    // One second goes well past the repeats at 60 and 160 ms, so a pass that still acted would add
    // a call.
    mac.runtime.advance(1);
    EXPECT_EQ(mac.windowServer.orderingCalls().size(), callsAfterAction);
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

TEST_F(WindowActionsLifetimeTest, CachedElementsOfWindowsThatLeftTheListAreDropped) {
    int notes = launch("Notes", "com.apple.Notes");
    auto first = open(notes, "Groceries");
    auto second = open(notes, "Ideas");
    provider->start(0.75, [](const TaskbarWindowSnapshot&) {});
    mac.runtime.runUntilIdle();
    auto actions = mac.runtime.makeSerialQueue("actions", QualityOfService::userInitiated);
    actions->async([p = provider, first, second] {
        p->activateWindow(first);
        p->activateWindow(second);
    });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(provider->cachedWindowCount(), 2u);
    mac.desktop.closeWindow(first);
    // One polling interval: the poll finds the first window gone and drops its element, while the
    // second window's stays.
    mac.runtime.advance(0.75);
    EXPECT_EQ(provider->cachedWindowCount(), 1u);
}

}  // namespace
}  // namespace qvt
