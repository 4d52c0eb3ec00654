// How the shell follows a settings change: the panels, the pages, the Dock and trackpad middle click,
// by who made the change.
#include <gtest/gtest.h>

#include "app/SettingsReaction.h"
#include "platform/sim/SimMac.h"
#include "support/NullAppEvents.h"

namespace qvt {
namespace {

// Keeps a copy of each published snapshot, so a test can check both the number of announcements
// and their content.
struct RecordingEvents final : test::NullAppEvents {
    void publishSettingsChanged(const SettingsSnapshot& snapshot) override { published.push_back(snapshot); }
    std::vector<SettingsSnapshot> published;
};

class SettingsReactionTest : public ::testing::Test {
protected:
    // Refers to the fixture's own members, and the layout callback captures the fixture, so a
    // reaction built from this must not outlive the test.
    SettingsReaction::Dependencies dependencies() {
        return {.settingsStore = settings,
                .events = events,
                .dock = dock,
                .trackpad = *trackpad,
                .layOutPanels = [this] { ++layouts; }};
    }
    // The log line is the evidence that the trackpad manager was switched on.
    bool trackpadWasTold() { return mac.log.contains("Trackpad middle click enabled=1"); }

    sim::SimMac mac;
    // The store, the Dock controller and the trackpad manager are built from parts of mac. Members
    // are initialised in order of declaration, so mac must stay above them.
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
    RecordingEvents events;
    DockIntegrationController dock{mac.preferences, mac.processes, mac.log};
    std::shared_ptr<TrackpadMiddleClickManager> trackpad = TrackpadMiddleClickManager::create(
        {mac.runtime, mac.log, mac.system.multitouch, mac.system.pointer, mac.windowServer});
    int layouts = 0;
};

TEST_F(SettingsReactionTest, EveryChangeReachesThePanelsAndPagesAndTheSettingsWindowsAlsoTheServices) {
    struct Case {
        const char* name;
        SettingsUpdateOrigin origin;
        bool servicesFollow;
    };
    // The two cases make the same change and differ in its origin alone. A quick toggle must leave
    // the Dock and the trackpad as they are.
    for (const Case& c : {Case{"settings window", SettingsUpdateOrigin::settingsWindow, true},
                          Case{"quick toggle", SettingsUpdateOrigin::quickToggle, false}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a Mac and services of its own; otherwise the log line and the Dock state
        // left by the first case would spoil the second, which expects neither.
        sim::SimMac fresh;
        SettingsStore store{fresh.preferences, fresh.bundles, fresh.log};
        RecordingEvents told;
        DockIntegrationController freshDock{fresh.preferences, fresh.processes, fresh.log};
        auto freshTrackpad = TrackpadMiddleClickManager::create(
            {fresh.runtime, fresh.log, fresh.system.multitouch, fresh.system.pointer, fresh.windowServer});
        int laidOut = 0;
        SettingsReaction reaction({.settingsStore = store,
                                   .events = told,
                                   .dock = freshDock,
                                   .trackpad = *freshTrackpad,
                                   .layOutPanels = [&laidOut] { ++laidOut; }});

        // The reaction is never called directly: it hears of the update through the store it was
        // given.
        auto updated = store.applyUpdate("trackpad.middleClick.enabled", JSONValue(true), c.origin);
        ASSERT_TRUE(updated.ok());
        fresh.runtime.runUntilIdle();

        EXPECT_EQ(laidOut, 1);
        ASSERT_EQ(told.published.size(), 1u);
        EXPECT_EQ(told.published[0], *updated);
        // The settings ask for the Dock to be held out of the way.
        EXPECT_EQ(freshDock.overrideState().has_value(), c.servicesFollow);
        EXPECT_EQ(fresh.log.contains("Trackpad middle click enabled=1"), c.servicesFollow);
    }
}

TEST_F(SettingsReactionTest, WithoutPanelsOnlyThePagesAndServicesAreTold) {
    SettingsReaction::Dependencies withoutPanels = dependencies();
    // An empty callback is allowed and means that there are no panels to lay out; the other
    // reactions must still happen.
    withoutPanels.layOutPanels = nullptr;
    SettingsReaction reaction(std::move(withoutPanels));
    // No origin is given, and the Dock follows all the same, so the default origin is one that the
    // services react to.
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", JSONValue("large")).ok());
    EXPECT_EQ(events.published.size(), 1u);
    EXPECT_TRUE(dock.overrideState());
}

TEST_F(SettingsReactionTest, ARefusedUpdateAndAnUpdateAfterTheReactionIsGoneChangeNothingAround) {
    {
        // The inner block ends the reaction's life before the next update. The refused value
        // "huge" is tried while it still listens.
        SettingsReaction reaction(dependencies());
        EXPECT_FALSE(settings.applyUpdate("taskbar.size", JSONValue("huge")).ok());
    }
    // This update is valid and is stored, so the silence checked below is due to the reaction
    // being gone and not to another refusal.
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", JSONValue("large")).ok());
    mac.runtime.runUntilIdle();
    EXPECT_EQ(layouts, 0);
    EXPECT_TRUE(events.published.empty());
    EXPECT_FALSE(dock.overrideState());
    EXPECT_FALSE(trackpadWasTold());
}

}  // namespace
}  // namespace qvt
