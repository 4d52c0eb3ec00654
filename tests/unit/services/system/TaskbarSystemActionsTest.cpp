// Keyboard shortcuts, activation and Finder windows of the taskbar menus' shell actions, on the
// simulated Mac in virtual time.
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/system/TaskbarSystemActions.h"

namespace qvt {
namespace {

using Key = sim::SimWindowServer::PostedKey;
using S = TaskbarSystemActions;

// Gives a test one simulated Mac and the actions built on its parts. Nothing sleeps: delayed work
// runs when a test advances the runtime's clock, so a test can look just before and just after a
// deadline.
class TaskbarSystemActionsTest : public ::testing::Test {
protected:
    TaskbarSystemActionsTest()
        : actions(S::create({mac.runtime, mac.log, mac.workspace, mac.windowServer, mac.accessibility,
                             mac.preferences, mac.files})) {}

    RunningApplication run(const std::string& bundleId) {
        return mac.workspace.launchProcess({.bundleIdentifier = bundleId, .localizedName = bundleId});
    }
    std::vector<std::uint16_t> downKeys() const {
        std::vector<std::uint16_t> keys;
        for (const auto& key : mac.windowServer.postedKeys()) {
            if (key.keyDown) keys.push_back(key.keyCode);
        }
        return keys;
    }
    void setFinder(const char* key, std::string value) {
        ASSERT_TRUE(mac.preferences.setValue("com.apple.finder", key, PlistValue(std::move(value))));
    }

    // Declared before the actions, which are created from its members: construction follows this
    // order and destruction reverses it, so the simulated Mac outlives this pointer.
    sim::SimMac mac;
    std::shared_ptr<S> actions;
};

// Modifiers go down first, then the key goes down and up, then the modifiers come up in reverse.
// Two modifiers make 2 + 2 + 2 = 6 events, and the releases carry the same full flags as the
// presses.
TEST_F(TaskbarSystemActionsTest, ShortcutsPressModifiersAroundTheKey) {
    struct Case {
        const char* name;
        std::uint16_t key;
        std::uint64_t flags;
        std::vector<Key> expected;
    };
    const std::uint64_t cs = S::kCommand | S::kShift;
    // No application has been activated in the fresh simulation, so the expected frontmost process
    // is empty.
    auto k = [](std::uint16_t code, bool down, std::uint64_t flags) {
        return Key{code, down, flags, std::nullopt, EventSourceState::combinedSession};
    };
    const Case cases[] = {
        {"Control+Down",
         125,
         S::kControl,
         {k(59, true, 0x40000), k(125, true, 0x40000), k(125, false, 0x40000), k(59, false, 0x40000)}},
        {"Command+Shift+N",
         45,
         cs,
         {k(55, true, cs), k(56, true, cs), k(45, true, cs), k(45, false, cs), k(56, false, cs),
          k(55, false, cs)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimMac fresh;
        auto own = S::create({fresh.runtime, fresh.log, fresh.workspace, fresh.windowServer,
                              fresh.accessibility, fresh.preferences, fresh.files});
        own->postShortcut(c.key, c.flags);
        EXPECT_EQ(fresh.windowServer.postedKeys(), c.expected);
    }
}

TEST_F(TaskbarSystemActionsTest, EventSourceFallsBackToTheHIDStateThenGivesUp) {
    mac.windowServer.refuseEventSource(EventSourceState::combinedSession, true);
    actions->postShortcut(45, S::kCommand);
    ASSERT_EQ(mac.windowServer.postedKeys().size(), 4u);
    EXPECT_EQ(mac.windowServer.postedKeys()[0].source, EventSourceState::hidSystem);
    mac.windowServer.refuseEventSource(EventSourceState::hidSystem, true);
    actions->postShortcut(45, S::kCommand);
    // The count is still the four of the first shortcut, Command and the key each down and up:
    // with both sources refused, not even a modifier press goes out.
    EXPECT_EQ(mac.windowServer.postedKeys().size(), 4u);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to create CGEventSource for shortcut."));
}

TEST_F(TaskbarSystemActionsTest, PrivateWindowKeyFollowsTheBrowser) {
    struct Case {
        const char* bundleId;
        std::uint16_t key;
    };
    // The identifier is compared with its letter case: org.mozilla.Firefox with a capital F gets
    // the same key 45 as Chrome, while the two lowercase Mozilla identifiers get 35.
    const Case cases[] = {{"org.mozilla.firefox", 35},
                          {"org.mozilla.firefoxdeveloperedition", 35},
                          {"org.mozilla.Firefox", 45},
                          {"com.google.Chrome", 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundleId);
        sim::SimMac fresh;
        auto own = S::create({fresh.runtime, fresh.log, fresh.workspace, fresh.windowServer,
                              fresh.accessibility, fresh.preferences, fresh.files});
        auto app = fresh.workspace.launchProcess({.bundleIdentifier = c.bundleId, .localizedName = "B"});
        fresh.workspace.activate(app.processIdentifier, ActivationOptions::allWindows);
        own->openPrivateWindow(c.bundleId);
        auto keys = fresh.windowServer.postedKeys();
        ASSERT_EQ(keys.size(), 6u);
        // With two modifiers held, events 0 and 1 are their presses, so event 2 is the press of
        // the key itself; its flags join Command (0x100000) and Shift (0x20000).
        EXPECT_EQ(keys[2].keyCode, c.key);
        EXPECT_EQ(keys[2].flags, 0x120000u);
        EXPECT_EQ(keys[2].frontmostProcess, app.processIdentifier);
    }
}

TEST_F(TaskbarSystemActionsTest, ExposeIsPostedAfterTheLastCheckEvenWhenNotFrontmost) {
    auto app = run("com.example.editor");
    mac.workspace.refuseActivation(app.processIdentifier, true);
    // The false returned at once does not cancel the shortcut: the keys still go out when the
    // waiting is over, although activation was refused throughout.
    EXPECT_FALSE(actions->showAppExpose(app));
    mac.runtime.advance(0.41);
    EXPECT_TRUE(mac.windowServer.postedKeys().empty());
    // The total is now 0.421 s, against 0.41 s with nothing posted, so the wait ends somewhere in
    // that 11 ms span.
    mac.runtime.advance(0.011);
    EXPECT_EQ(downKeys(), (std::vector<std::uint16_t>{59, 125}));
}

// For an application other than Finder, openFinder activates it, waits and then posts key codes 55
// and 45, instead of opening a location.
TEST_F(TaskbarSystemActionsTest, NewWindowShortcutOnlyReachesItsApplication) {
    auto editor = run("com.example.editor");
    actions->openFinder(editor);
    EXPECT_EQ(mac.workspace.activations().back(),
              (sim::SimWorkspace::Activation{editor.processIdentifier, ActivationOptions::allWindows}));
    // Nothing is posted at 0.05 s but the shortcut is out by 0.061 s: the keys wait until the
    // application has had time to come forward.
    mac.runtime.advance(0.05);
    EXPECT_TRUE(mac.windowServer.postedKeys().empty());
    mac.runtime.advance(0.011);
    ASSERT_EQ(downKeys(), (std::vector<std::uint16_t>{55, 45}));
    EXPECT_EQ(mac.windowServer.postedKeys()[1].frontmostProcess, editor.processIdentifier);

    // An application that never comes forward gets nothing, and nobody else gets its shortcut.
    auto stuck = run("com.example.stuck");
    mac.workspace.refuseActivation(stuck.processIdentifier, true);
    auto before = mac.windowServer.postedKeys().size();
    actions->openFinder(stuck);
    // One second is far beyond the 0.061 s that sufficed above, so an unchanged count means the
    // shortcut was given up and is not merely late.
    mac.runtime.advance(1);
    EXPECT_EQ(mac.windowServer.postedKeys().size(), before);
}

// A usable path preference wins over the target code: PfDe with ~/Projects opens Projects, not the
// Desktop. In these rows a tilde path and a file URL are usable, while a relative path and another
// scheme leave the choice to the code. An unknown code ends in the home folder, and that is the
// one row that logs an error.
TEST_F(TaskbarSystemActionsTest, FinderOpensItsNewWindowPlace) {
    const std::string home = mac.files.homeDirectory();
    struct Case {
        const char* name;
        std::optional<std::string> code;
        std::optional<std::string> path;
        std::string opened;
        bool logsFallback;
    };
    const Case cases[] = {
        {"desktop by code", "PfDe", std::nullopt, "file://" + home + "/Desktop/", false},
        {"volumes", "PfVo", std::nullopt, "file:///Volumes/", false},
        {"a tilde path", "PfDe", "~/Projects", "file://" + home + "/Projects/", false},
        {"a file URL", std::nullopt, "file:///Users/Shared/", "file:///Users/Shared/", false},
        {"a relative path gives way to the code", "PfCm", "Projects", "file:///", false},
        {"another scheme is never opened", "PfHm", "x-danger://run?payload", "file://" + home + "/", false},
        {"unknown code falls back home", "PfXX", std::nullopt, "file://" + home + "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimMac fresh;
        auto own = S::create({fresh.runtime, fresh.log, fresh.workspace, fresh.windowServer,
                              fresh.accessibility, fresh.preferences, fresh.files});
        if (c.code)
            ASSERT_TRUE(
                fresh.preferences.setValue("com.apple.finder", "NewWindowTarget", PlistValue(*c.code)));
        if (c.path)
            ASSERT_TRUE(
                fresh.preferences.setValue("com.apple.finder", "NewWindowTargetPath", PlistValue(*c.path)));
        auto finder = fresh.workspace.launchProcess(
            {.bundleIdentifier = "com.apple.finder", .localizedName = "Finder"});
        own->openFinder(finder);
        auto home2 = fresh.files.homeDirectory();
        std::string expected = c.opened;
        if (auto at = expected.find(home); at != std::string::npos) expected.replace(at, home.size(), home2);
        // Comparing the whole list also proves that just one location is opened, so a rejected
        // path is not tried before the code.
        EXPECT_EQ(fresh.workspace.openedURLs(), (std::vector<std::string>{expected}));
        EXPECT_EQ(fresh.log.contains(LogLevel::error, "Failed to open Finder default location"),
                  c.logsFallback);
        EXPECT_EQ(fresh.workspace.frontmostProcess(), finder.processIdentifier);
    }
}

}  // namespace
}  // namespace qvt
