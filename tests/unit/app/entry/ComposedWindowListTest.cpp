// The taskbar's window list as the shipped shell composes it: polled once the taskbar has loaded,
// acted on by the window requests, and stopped with the delegate.
#include <gtest/gtest.h>

#include <algorithm>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Each test starts on a simulated Mac with Safari and Terminal running, one window each, and the
// composed shell launched over them. SetUp stops short of finishing the taskbar's page load, so a
// test that needs the window list calls loadTaskbar first.
class ComposedWindowList : public ::testing::Test {
protected:
    void SetUp() override {
        mac.privacy.grant(sim::PrivacyService::accessibility);
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
        safari = launchApp("Safari", "com.apple.Safari");
        terminal = launchApp("Terminal", "com.apple.Terminal");
        // Terminal's window opens first and Safari is activated last, so Safari's window is the
        // active one and Terminal's lies behind it. The request cases below depend on that order.
        terminalWindow = mac.desktop.openWindow(terminal, {.title = "zsh", .frame = {{50, 50}, {600, 400}}});
        safariWindow =
            mac.desktop.openWindow(safari, {.title = "Start Page", .frame = {{100, 100}, {800, 600}}});
        mac.workspace.activate(safari, ActivationOptions::none);
        mac.runtime.runUntilIdle();
        app = test::AppHarness::makeApp(mac);
        app->delegate().applicationDidFinishLaunching();
        ASSERT_TRUE(app->windowCoordinator());
        auto& [display, panel] = *app->windowCoordinator()->taskbarWindows().begin();
        // With one screen the first entry is the only taskbar needed. The cast is unchecked, as
        // the simulated Mac makes simulated web views; a null pointer passes through it and stops
        // at the assertion.
        taskbar = std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel->panel()));
        ASSERT_TRUE(taskbar);
    }

    // Uses EXPECT because the ASSERT macros need a function that returns void.
    int launchApp(const std::string& name, const std::string& bundleIdentifier) {
        EXPECT_TRUE(mac.workspace.installApp({.name = name, .bundleIdentifier = bundleIdentifier}).ok());
        auto launched = mac.workspace.launchApp(bundleIdentifier);
        EXPECT_TRUE(launched.ok());
        return launched->processIdentifier;
    }

    // Finishing the navigation only triggers the follow-up work; running the runtime until idle
    // lets the first poll fill the snapshot.
    void loadTaskbar() {
        taskbar->finishNavigation();
        mac.runtime.runUntilIdle();
    }

    // Returns the latest answer without running the runtime, so whatever the request queued is
    // still waiting when this returns. The caller decides whether to let it run or to tear the app
    // down first.
    BridgeResponse post(const std::string& json) {
        EXPECT_TRUE(taskbar->postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, json));
        auto answers = test::responses(*taskbar);
        EXPECT_FALSE(answers.empty());
        return answers.empty() ? BridgeResponse{} : answers.back();
    }

    // Empty both when no snapshot has been taken and when a snapshot holds no windows.
    std::vector<std::int64_t> listedIds() {
        std::vector<std::int64_t> ids;
        if (const auto& snapshot = app->taskbarItems().lastWindowSnapshot())
            for (const auto& item : snapshot->windows) ids.push_back(item.windowId);
        return ids;
    }
    // The pointer leads into the snapshot, which a later poll can replace, so tests look the
    // window up again instead of keeping it. Null means no snapshot yet or a window that is not in
    // it.
    const TaskbarWindowItem* listed(std::uint32_t window) {
        const auto& snapshot = app->taskbarItems().lastWindowSnapshot();
        if (!snapshot) return nullptr;
        auto it = std::find_if(snapshot->windows.begin(), snapshot->windows.end(),
                               [window](const auto& item) { return item.windowId == window; });
        return it == snapshot->windows.end() ? nullptr : &*it;
    }
    // Reads the simulated desktop rather than the shell's list, so a test can compare what
    // happened with what the list says.
    bool isMinimized(std::uint32_t window) { return mac.desktop.window(window)->minimized; }
    std::uint32_t frontWindow() { return mac.desktop.windows().front().number; }

    // Declared first so that it is destroyed last: the app and the web view go before the Mac they
    // run on.
    sim::SimMac mac;
    std::shared_ptr<AppComposition> app;
    std::shared_ptr<sim::SimWebView> taskbar;
    int safari = 0, terminal = 0;
    std::uint32_t safariWindow = 0, terminalWindow = 0;
};

TEST_F(ComposedWindowList, ThePollStartsOnlyOnceTheTaskbarHasLoadedAndKeepsTheLastList) {
    // Three seconds would hold four polls of 0.75 seconds, so an absent snapshot shows that no
    // poll is running yet.
    mac.runtime.advance(3);
    EXPECT_EQ(app->taskbarItems().lastWindowSnapshot(), std::nullopt);
    // Counts the poll's timers by their interval. Comparing doubles with == works here because
    // 0.75 has an exact binary form.
    auto polls = [&] {
        const auto& timers = mac.runtime.timerRecords();
        return std::count_if(timers.begin(), timers.end(), [](const auto& t) { return t.interval == 0.75; });
    };
    EXPECT_EQ(polls(), 0);

    loadTaskbar();
    EXPECT_EQ(polls(), 1);
    // Sorted on both sides, so the check depends neither on the list's order nor on which window
    // got the lower number.
    auto ids = listedIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{std::min(safariWindow, terminalWindow),
                                              std::max(safariWindow, terminalWindow)}));
    mac.desktop.setTitle(safariWindow, "Apple");
    mac.runtime.advance(0.75);
    ASSERT_TRUE(listed(safariWindow));
    EXPECT_EQ(listed(safariWindow)->title, "Apple");
    // A second load starts nothing more.
    loadTaskbar();
    EXPECT_EQ(polls(), 1);
}

struct WindowRequestCase {
    const char* name;
    const char* type;
    const char* extra;  // more payload after "windowId"
    bool onTerminal;    // else on Safari's window, the active one
    bool expectMinimized;
    // False leaves the stacking order unchecked; it does not demand that the window be behind.
    bool expectFront;
};

class ComposedWindowRequests : public ComposedWindowList,
                               public ::testing::WithParamInterface<WindowRequestCase> {};

TEST_P(ComposedWindowRequests, ActOnTheSimulatedWindowAndTheListFollows) {
    const auto& c = GetParam();
    loadTaskbar();
    std::uint32_t window = c.onTerminal ? terminalWindow : safariWindow;
    // The extra text has to bring its own leading comma, since it is pasted straight after the
    // number: for minimizeFalse the payload becomes {"windowId":N,"minimized":false}.
    auto answer = post(std::string(R"({"id":"w1","type":")") + c.type + R"(","payload":{"windowId":)" +
                       std::to_string(window) + c.extra + "}}");
    ASSERT_TRUE(answer.ok) << c.name;
    // The answer comes before the action has run, hence "queued". The number is cast because the
    // JSON value holds it as a double.
    EXPECT_EQ(answer.result,
              (JSONValue::Object{{"windowId", static_cast<double>(window)}, {"state", "queued"}}));
    mac.runtime.runUntilIdle();
    EXPECT_EQ(isMinimized(window), c.expectMinimized) << c.name;
    if (c.expectFront) EXPECT_EQ(frontWindow(), window) << c.name;
    // The fresh poll after the action shows it without waiting for the timer.
    ASSERT_TRUE(listed(window)) << c.name;
    EXPECT_EQ(listed(window)->isMinimized, c.expectMinimized) << c.name;
}

// The two taskbarClick rows differ only in their target: a click minimises the active window but
// raises a background one. minimizeFalse asks to restore a window that is not minimised, which
// leaves it as it was, in front.
INSTANTIATE_TEST_SUITE_P(
    , ComposedWindowRequests,
    ::testing::Values(WindowRequestCase{"activate", "window.activate", "", true, false, true},
                      WindowRequestCase{"minimize", "window.minimize", "", false, true, false},
                      WindowRequestCase{"minimizeFalse", "window.minimize", R"(,"minimized":false)", false,
                                        false, true},
                      WindowRequestCase{"toggleActive", "window.toggleMinimize", "", false, true, false},
                      WindowRequestCase{"clickActive", "window.taskbarClick", "", false, true, false},
                      WindowRequestCase{"clickBackground", "window.taskbarClick", "", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposedWindowList, ARestoreRequestBringsAMinimisedWindowBack) {
    loadTaskbar();
    post(R"({"id":"m","type":"window.minimize","payload":{"windowId":)" + std::to_string(safariWindow) +
         "}}");
    mac.runtime.runUntilIdle();
    // Without this stop, a minimise that did nothing would let the restore checks pass for the
    // wrong reason.
    ASSERT_TRUE(isMinimized(safariWindow));
    post(R"({"id":"r","type":"window.minimize","payload":{"windowId":)" + std::to_string(safariWindow) +
         R"(,"minimized":false}})");
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(isMinimized(safariWindow));
    ASSERT_TRUE(listed(safariWindow));
    EXPECT_FALSE(listed(safariWindow)->isMinimized);
}

TEST_F(ComposedWindowList, ADestroyedDelegateStopsThePollAndDropsQueuedActions) {
    loadTaskbar();
    // A weak pointer, so that the test itself does not keep the provider alive.
    std::weak_ptr<TaskbarWindowProvider> provider = app->taskbarWindowProvider();
    // The click would minimise Safari's active window, but the runtime is not run before the app
    // goes, so it is still queued then.
    post(R"({"id":"c","type":"window.taskbarClick","payload":{"windowId":)" + std::to_string(safariWindow) +
         "}}");
    // Counted after the post, so that reads made while answering it do not blur the comparison.
    int reads = mac.accessibility.totalReadCount();
    app.reset();
    // Long enough for four polls, had the timer survived.
    mac.runtime.advance(0.75 * 4);
    EXPECT_TRUE(provider.expired());
    EXPECT_EQ(mac.accessibility.totalReadCount(), reads);
    EXPECT_FALSE(isMinimized(safariWindow));
}

}  // namespace
}  // namespace qvt
