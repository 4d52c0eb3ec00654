/*
 * Checks that the parts of one simulated Mac agree about applications and windows: what is done
 * through accessibility shows in the window server's list, and quitting an application removes its
 * windows. The fixture grants accessibility and opens one window, since reads fail without that
 * permission. Notifications wait in the main queue, so tests expect none before runUntilIdle and
 * find them after it. The later tests drive the open tool and the workspace's observers on a Mac
 * of their own.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"

namespace qvt::sim {
namespace {

class SimDesktopTest : public ::testing::Test {
protected:
    // The order matters: an application is installed before it is launched, the window needs the
    // process it belongs to, and the element is looked up by window number. The launch result is
    // used unchecked, so the identifiers in both calls must match.
    SimDesktopTest() {
        mac.privacy.grant(PrivacyService::accessibility);
        mac.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
        pid = mac.workspace.launchApp("com.apple.Safari")->processIdentifier;
        window = mac.desktop.openWindow(pid, {.title = "Start Page", .frame = {{10, 20}, {800, 600}}});
        element = mac.accessibility.windowElement(window);
    }
    // Returns the raw result, which carries an error as well as a value. Tests read the error
    // directly or pass the result to axString, axNumber and the like to unwrap it.
    AXRead read(AXElement e, const char* attribute) {
        return mac.accessibility.copyAttributeValue(e, attribute);
    }

    SimMac mac;
    int pid = 0;
    std::uint32_t window = 0;
    AXElement element;
};

TEST_F(SimDesktopTest, AccessibilityAndTheWindowListShowTheSameWindow) {
    auto windows = axElements(read(mac.accessibility.applicationElement(pid), kAXWindows));
    // The element found through the application must equal the one the fixture looked up by window
    // number.
    ASSERT_EQ(windows, (std::vector<AXElement>{element}));
    EXPECT_EQ(axString(read(element, kAXTitle)), "Start Page");
    EXPECT_EQ(axNumber(read(element, kAXWindowNumber)), window);
    EXPECT_EQ(axPoint(read(element, kAXPosition)), (Point{10, 20}));
    auto rows = mac.windowServer.copyWindowInfo(kCGWindowListExcludeDesktopElements, 0);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].number, window);
    EXPECT_EQ((*rows)[0].ownerName, "Safari");
}

TEST_F(SimDesktopTest, MinimisingTakesTheWindowOffScreenAndHidingTheApplicationToo) {
    // The change goes in through accessibility and is looked for in the window server, which
    // proves that both share one window state.
    EXPECT_EQ(mac.accessibility.setAttributeValue(element, kAXMinimized, AXValue{true}), kAXErrorSuccess);
    auto onScreen = kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;
    EXPECT_TRUE(mac.windowServer.copyWindowInfo(onScreen, 0)->empty());
    EXPECT_EQ(axBool(read(element, kAXMinimized)), true);
    // Restored first, so that the empty list at the end can come only from hiding the application.
    mac.accessibility.setAttributeValue(element, kAXMinimized, AXValue{false});
    EXPECT_EQ(mac.windowServer.copyWindowInfo(onScreen, 0)->size(), 1u);
    mac.workspace.hide(pid);
    EXPECT_TRUE(mac.windowServer.copyWindowInfo(onScreen, 0)->empty());
}

TEST_F(SimDesktopTest, FramesClampToTheMinimumSizeAndObserversHearOnTheMainQueue) {
    std::vector<std::string> heard;
    auto observer =
        mac.accessibility.createObserver(pid, [&](AXElement, const std::string& n) { heard.push_back(n); });
    ASSERT_TRUE(observer);
    // Registered on the application's element, yet it hears about a resize of one of its windows.
    observer->addNotification(mac.accessibility.applicationElement(pid), kAXResizedNotification);
    EXPECT_TRUE(mac.accessibility.isAttributeSettable(element, kAXSize));
    mac.accessibility.setAttributeValue(element, kAXSize, AXValue{Size{10, 10}});
    // The 10 by 10 request is raised to the minimum of 120 by 60 and still reports success in the
    // form of a resize notification.
    EXPECT_EQ(axSize(read(element, kAXSize)), (Size{120, 60}));
    EXPECT_TRUE(heard.empty());
    mac.runtime.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{kAXResizedNotification}));
}

TEST_F(SimDesktopTest, TheCloseButtonClosesAndTheElementThenFails) {
    auto button = axElement(read(element, kAXCloseButton));
    ASSERT_TRUE(button);
    EXPECT_EQ(mac.accessibility.actionNames(*button), (std::vector<std::string>{kAXPress}));
    EXPECT_EQ(mac.accessibility.performAction(*button, kAXPress), kAXErrorSuccess);
    EXPECT_FALSE(mac.desktop.window(window));
    // The element held from before the close is now stale: a read reports an invalid element
    // instead of old values.
    EXPECT_EQ(read(element, kAXRole).error, kAXErrorInvalidUIElement);
}

TEST_F(SimDesktopTest, FaultsAndMissingTrustMakeReadsFail) {
    mac.accessibility.injectFault(element, kAXTitle, AXFault::wrongType);
    // With this fault the read itself succeeds and only the value has the wrong type, so checking
    // ok() is not enough; the conversion has to be checked too.
    EXPECT_TRUE(read(element, kAXTitle).ok());
    EXPECT_EQ(axNumber(read(element, kAXTitle)), std::nullopt);
    mac.accessibility.injectFault(element, kAXSubrole, AXFault::unreadable);
    EXPECT_EQ(read(element, kAXSubrole).error, kAXErrorCannotComplete);
    mac.privacy.revoke(PrivacyService::accessibility);
    // No fault was injected for the role, so this error comes from the revoked permission alone.
    // Permission is checked on each read, even for an element obtained earlier.
    EXPECT_EQ(read(element, kAXRole).error, kAXErrorAPIDisabled);
}

TEST_F(SimDesktopTest, QuittingTheApplicationTakesItsWindowsAway) {
    mac.workspace.quitApp("com.apple.Safari");
    EXPECT_TRUE(mac.desktop.windows().empty());
}

}  // namespace
}  // namespace qvt::sim

namespace qvt::sim {
namespace {

TEST(SimOpenTool, LaunchesByIdentifierNameOrPathAndFailsWithStatusOne) {
    SimMac mac;
    auto path = mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"});
    ASSERT_TRUE(path);
    auto document = mac.files.homeDirectory() + "/a.txt";
    ASSERT_TRUE(mac.files.writeFile(document, std::string_view("x")));
    struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {{{"-b", "com.apple.Notes"}, 0},
                 {{"-b", "com.example.missing"}, 1},
                 {{"-a", "Notes"}, 0},
                 {{"-a", "Missing"}, 1},
                 {{*path}, 0},
                 {{document}, 0},
                 {{"/nowhere/X.app"}, 1},
                 {{"-x"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        // Quitting first keeps one row from leaning on an application that an earlier row left
        // running.
        mac.workspace.quitApp("com.apple.Notes");
        auto output = mac.processes.run("/usr/bin/open", c.arguments, 5);
        // A failing tool is still a successful run: the failure shows in the exit status, not as
        // an error from run.
        ASSERT_TRUE(output);
        EXPECT_EQ(output->exitStatus, c.status);
    }
    mac.workspace.quitApp("com.apple.Notes");
    ASSERT_TRUE(mac.processes.run("/usr/bin/open", {"-b", "com.apple.Notes"}, 5));
    EXPECT_EQ(mac.workspace.frontmostApplication()->bundleIdentifier, "com.apple.Notes");
}

}  // namespace
}  // namespace qvt::sim

namespace qvt::sim {
namespace {

TEST(SimWorkspaceNotifications, ObserversHearEachChangeOnTheMainQueueUntilRemoved) {
    SimMac mac;
    ASSERT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"}));
    std::vector<std::pair<WorkspaceEvent, bool>> heard;
    auto observation = mac.workspace.addObserver([&](WorkspaceEvent event, const RunningApplication& app) {
        // Keeps the state handed over with each event, to show that it is the state at the time of
        // the change. didHide arrives with true although the application has been shown again and
        // has quit by then.
        heard.emplace_back(event, app.isHidden);
    });
    int pid = mac.workspace.launchApp("com.apple.Notes")->processIdentifier;
    mac.workspace.activate(pid, ActivationOptions::none);
    mac.workspace.hide(pid);
    mac.workspace.hide(pid);  // already hidden: no news
    mac.workspace.unhide(pid);
    mac.workspace.quitApp("com.apple.Notes");
    EXPECT_TRUE(heard.empty());
    mac.runtime.runUntilIdle();
    using E = WorkspaceEvent;
    EXPECT_EQ(heard, (std::vector<std::pair<WorkspaceEvent, bool>>{{E::didLaunch, false},
                                                                   {E::didActivate, false},
                                                                   {E::didHide, true},
                                                                   {E::didUnhide, false},
                                                                   {E::didTerminate, false}}));
    mac.workspace.removeObserver(observation);
    (void)mac.workspace.launchApp("com.apple.Notes");
    // This launch would have added at least a didLaunch, so a count still at five shows that the
    // removed observer heard nothing.
    mac.runtime.runUntilIdle();
    EXPECT_EQ(heard.size(), 5u);
}

}  // namespace
}  // namespace qvt::sim
