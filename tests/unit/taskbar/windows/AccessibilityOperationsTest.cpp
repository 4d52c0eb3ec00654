/*
 * Looks up windows' accessibility elements, tests focus and presses close buttons against a
 * simulated Mac, with no real windows involved. The fixture grants accessibility and launches one
 * application, and each test then opens windows on the simulated desktop. A found element is
 * translated back into its window number, so that an expectation can name a window instead of an
 * element.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "taskbar/windows/AccessibilityOperations.h"

namespace qvt {
namespace {

class AccessibilityOperationsTest : public ::testing::Test {
protected:
    AccessibilityOperationsTest() {
        mac.privacy.grant(sim::PrivacyService::accessibility);
        pid = mac.workspace.launchProcess({.bundleIdentifier = "com.example.editor"}).processIdentifier;
    }
    // A window whose element does not tell its number, as some applications' windows don't.
    std::uint32_t unnumbered(std::string title, Size size) {
        return mac.desktop.openWindow(
            pid, {.title = std::move(title), .frame = {{0, 0}, size}, .exposesWindowNumber = false});
    }
    // Empty means that no element was found. 0 means that one was found but belongs to no window
    // of the desktop, so a wrong match can't pass for a miss.
    std::optional<std::uint32_t> find(std::int64_t id, std::optional<std::string> title,
                                      std::optional<Rect> bounds) {
        auto element = ax.findAXWindow(id, pid, title, bounds);
        if (!element) return std::nullopt;
        for (const auto& w : mac.desktop.windows()) {
            if (mac.accessibility.windowElement(w.number) == *element) return w.number;
        }
        return 0;
    }

    sim::SimMac mac;
    sim::SimLog log;
    // Declared after mac and log because it is built from both, and members are initialised in
    // declaration order.
    AccessibilityOperations ax{mac.accessibility, Logger(log, "Test")};
    int pid = 0;
};

TEST_F(AccessibilityOperationsTest, FindsByNumberThenTitleThenSizeWithinTolerance) {
    auto numbered = mac.desktop.openWindow(pid, {.title = "Doc", .frame = {{0, 0}, {400, 300}}});
    auto bigDoc = unnumbered("Doc", {800, 600});
    auto smallDoc = unnumbered("Doc", {420, 310});
    auto other = unnumbered("Other", {1000, 700});
    Rect small{{0, 0}, {400, 300}};
    EXPECT_EQ(find(numbered, "Anything", std::nullopt), numbered);
    EXPECT_EQ(find(9999, "Doc", std::nullopt), smallDoc) << "the first with the title, front to back";
    // Differences in width and height are added: 420x310 is 20 + 10 = 30 points from 400x300. The
    // numbered "Doc" has exactly that size, yet it isn't chosen for 9999.
    EXPECT_EQ(find(9999, "Doc", small), smallDoc) << "the closest in size among equal titles";
    EXPECT_EQ(find(9999, "Doc", Rect{{0, 0}, {790, 590}}), bigDoc);
    // Against 1000x700 this is 30 + 30 = 60 points, still near enough; the next line's 40 + 35 =
    // 75 isn't.
    EXPECT_EQ(find(9999, "  ", Rect{{0, 0}, {1030, 730}}), other) << "a blank title falls back to size";
    EXPECT_EQ(find(9999, "Missing", Rect{{0, 0}, {1040, 735}}), std::nullopt) << "75 points off is too far";
    EXPECT_EQ(find(9999, std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(AccessibilityOperationsTest, FocusTestsAndTheCloseButtonsFailureLog) {
    auto back = mac.desktop.openWindow(pid, {.title = "Back"});
    auto front = mac.desktop.openWindow(pid, {.title = "Front"});
    auto backElement = mac.accessibility.windowElement(back);
    auto frontElement = mac.accessibility.windowElement(front);
    EXPECT_TRUE(ax.isWindowFocused(frontElement));
    EXPECT_FALSE(ax.isWindowFocused(backElement));
    EXPECT_TRUE(ax.isFocusedWindowOfApp(frontElement, pid));
    EXPECT_FALSE(ax.isFocusedWindowOfApp(backElement, pid));

    // The fault lies in reading the button, so the call fails without closing the window, and its
    // status goes to the debug log.
    mac.accessibility.injectFault(backElement, kAXCloseButton, sim::AXFault::unreadable);
    EXPECT_FALSE(ax.pressCloseButton(backElement));
    EXPECT_TRUE(log.contains(LogLevel::debug, "Close window failed (buttonResult: -25204)"));
    EXPECT_TRUE(ax.pressCloseButton(frontElement));
    EXPECT_FALSE(mac.desktop.window(front));
}

}  // namespace
}  // namespace qvt
