/*
 * Polling is checked here against simulated time: a timer or a refresh request queues a build on
 * the poll queue, and a changed list is handed to the handler on the main queue. Nothing runs
 * until a test advances the clock or runs the runtime until idle, so the tests can hold a build in
 * the queue and act before it. Delivered snapshots pile up in one vector, whose size counts the
 * deliveries including the first one after start.
 */
#include <gtest/gtest.h>

#include "WindowsFixture.h"

namespace qvt {
namespace {

class WindowPollTest : public WindowsFixture {
protected:
    // The provider is left unstarted, so a test can revoke trust, start with another handler or
    // release the provider before the first build.
    void SetUp() override {
        safari = launch("Safari", "com.apple.Safari");
        window = open(safari, "Start Page");
    }
    // Process identifier and window number of the one window that is open when a test body begins.
    int safari = 0;
    std::uint32_t window = 0;
};

// The tolerance is a fifth of the interval, 0.75 * 0.2 = 0.15. The first list arrives without
// advancing the clock, so start() must queue a build itself instead of waiting for the first tick.
TEST_F(WindowPollTest, PollsEveryThreeQuartersOfASecondOnItsQueueWithTolerance) {
    start();
    ASSERT_EQ(mac.runtime.timerRecords().size(), 1u);
    EXPECT_DOUBLE_EQ(mac.runtime.timerRecords()[0].interval, 0.75);
    EXPECT_DOUBLE_EQ(mac.runtime.timerRecords()[0].tolerance, 0.15);
    const auto& labels = mac.runtime.queueLabels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.taskbarwindow.poll"),
              labels.end());
    EXPECT_NE(
        std::find(labels.begin(), labels.end(), "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize"),
        labels.end());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(ids(delivered[0].windows), (std::vector<std::int64_t>{window}));
}

TEST_F(WindowPollTest, DeliversOnlyChangedLists) {
    start();
    // Four ticks find the same list and add nothing to the first delivery. A new title or a new
    // window then costs one tick each before it shows.
    mac.runtime.advance(0.75 * 4);
    EXPECT_EQ(delivered.size(), 1u);
    mac.desktop.setTitle(window, "Apple");
    mac.runtime.advance(0.75);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].windows[0].title, "Apple");
    auto second = open(safari, "Second");
    mac.runtime.advance(0.75);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(ids(delivered[2].windows), (std::vector<std::int64_t>{window, second}));
}

TEST_F(WindowPollTest, TicksOfAnUnchangedDesktopWakeOnlyThePollQueueYetKeepTheLookupCurrent) {
    start();
    ASSERT_EQ(mac.runtime.timerRecords().size(), 1u);
    EXPECT_EQ(mac.runtime.timerRecords()[0].queueLabel, TaskbarWindowList::pollQueueLabel);
    auto& main = mac.runtime.mainQueue();
    // Both counts are taken after start() has drained the queues, so the differences below belong
    // to the ticks alone.
    const std::size_t mainBefore = mac.runtime.workItemsRun(main);
    const int buildsBefore = mac.windowServer.windowListCallCount(kCGWindowListExcludeDesktopElements);
    // A move changes no button, only the bounds the window actions look up.
    ASSERT_TRUE(mac.desktop.setFrame(window, {{300, 200}, {640, 480}}));
    mac.runtime.advance(0.75 * 8);
    EXPECT_EQ(mac.windowServer.windowListCallCount(kCGWindowListExcludeDesktopElements), buildsBefore + 8);
    EXPECT_EQ(mac.runtime.workItemsRun(main), mainBefore);
    EXPECT_EQ(delivered.size(), 1u);
    // The new frame was never delivered, yet the lookup has it. The poll queue must therefore
    // update the lookup itself, or window actions would work with old bounds.
    EXPECT_EQ(provider->list().lookup().boundsByWindowId(window), (Rect{{300, 200}, {640, 480}}));

    // A change costs the main queue one work item, and is delivered once.
    mac.desktop.setTitle(window, "Apple");
    // Three ticks follow the change: the first finds it and the other two see an unchanged list,
    // hence one main queue item.
    mac.runtime.advance(0.75 * 3);
    EXPECT_EQ(mac.runtime.workItemsRun(main), mainBefore + 1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].windows[0].title, "Apple");
}

// The tick delivers the first title change, and the refresh after it builds an equal list, so the
// count stays at 1 + 1 = 2.
TEST_F(WindowPollTest, AChangeFoundByATickWhileAPollIsAskedForIsDeliveredOnce) {
    start();
    mac.desktop.setTitle(window, "Apple");
    mac.runtime.advance(0.75);
    provider->refreshNow();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 2u);
    // The poll asked for has ended, so the next one runs.
    mac.desktop.setTitle(window, "Banana");
    provider->refreshNow();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].windows[0].title, "Banana");
}

// Losing trust counts as a change to an empty list, so five ticks add one delivery. After the
// grant the same window is delivered again, because the list is compared with the empty one before
// it.
TEST_F(WindowPollTest, WithoutTrustTheEmptyListIsDeliveredOnceAndCurrentSnapshotIsNothing) {
    start();
    mac.privacy.revoke(sim::PrivacyService::accessibility);
    mac.runtime.advance(0.75 * 5);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[1].windows.empty());
    EXPECT_EQ(provider->currentSnapshot(), std::nullopt);
    mac.privacy.grant(sim::PrivacyService::accessibility);
    mac.runtime.advance(0.75);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(ids(delivered[2].windows), (std::vector<std::int64_t>{window}));
}

// Without an earlier list there is nothing to clear, so the handler isn't called even with an
// empty snapshot.
TEST_F(WindowPollTest, WithoutTrustBeforeAnyListNothingIsDelivered) {
    mac.privacy.revoke(sim::PrivacyService::accessibility);
    start();
    mac.runtime.advance(0.75 * 3);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(WindowPollTest, TicksWhileABuildIsInFlightAreDropped) {
    // The provider is started directly because the fixture's start() would run the build to its
    // end. Here it is still queued when both further requests come in, and they are dropped,
    // leaving one build and one delivery.
    provider->start(0.75, [this](const TaskbarWindowSnapshot& s) { delivered.push_back(s); });
    provider->refreshNow();
    provider->pollOnce([this](const TaskbarWindowSnapshot& s) { delivered.push_back(s); });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(mac.windowServer.windowListCallCount(kCGWindowListExcludeDesktopElements), 1);
}

// The first start leaves a build in the queue, and the second replaces the handler before it runs.
// A result that belongs to the earlier start must reach neither handler, so one delivery remains.
TEST_F(WindowPollTest, ARestartDropsTheResultOfTheBuildQueuedBefore) {
    std::vector<TaskbarWindowSnapshot> old;
    provider->start(0.75, [&](const TaskbarWindowSnapshot& s) { old.push_back(s); });
    start();
    EXPECT_TRUE(old.empty());
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(WindowPollTest, CurrentSnapshotBuildsAtOnceWithoutAHandlerAndPollsWithOne) {
    auto now = provider->currentSnapshot();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(ids(now->windows), (std::vector<std::int64_t>{window}));

    // A second provider is used so that it has no earlier snapshot. Once it has a handler, it
    // answers nothing until the queued build has run, instead of building on the caller's queue.
    auto other = makeProvider();
    other->start(0.75, [this](const TaskbarWindowSnapshot& s) { delivered.push_back(s); });
    EXPECT_EQ(other->currentSnapshot(), std::nullopt);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(ids(other->currentSnapshot()->windows), (std::vector<std::int64_t>{window}));
}

TEST_F(WindowPollTest, RefreshNowFromAnotherQueueHopsToTheMainQueue) {
    start();
    mac.desktop.setTitle(window, "Changed");
    auto queue = mac.runtime.makeSerialQueue("test.actions", QualityOfService::userInitiated);
    // The block holds its own shared pointer, so the provider lives until the block has run.
    queue->async([p = provider] { p->refreshNow(); });
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].windows[0].title, "Changed");
}

TEST_F(WindowPollTest, AReleasedProviderLeavesItsQueuedBuildWithoutEffect) {
    provider->start(0.75, [this](const TaskbarWindowSnapshot& s) { delivered.push_back(s); });
    // The fixture held the last owning pointer, so neither the queued build nor the timer may keep
    // the provider alive. Advancing by 3 seconds covers four intervals, and the window server
    // still isn't asked once.
    provider.reset();
    mac.runtime.advance(3);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(mac.windowServer.windowListCallCount(kCGWindowListExcludeDesktopElements), 0);
}

}  // namespace
}  // namespace qvt
