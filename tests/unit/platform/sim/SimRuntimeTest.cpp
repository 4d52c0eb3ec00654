/*
 * Schedules closures on a SimRuntime and checks when, in what order and on which queue they run.
 * Time stands still until a test moves it with advance or through a followed clock, so a test can
 * stop just before or exactly at a due time. The closures write to locals captured by reference,
 * and the test compares those locals after advance or runUntilIdle has drained the due work.
 * Handles matter as much as queues here: dropping a timer or a ScopedTask ends its work, while
 * dropping a plain result of asyncAfter does not.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/SimRuntime.h"

namespace qvt::sim {
namespace {

// The two delays of 0 and the two of 0.5 are submitted interleaved and on different queues, so
// neither grouping by queue nor plain submission order would give the expected lists.
TEST(SimRuntime, RunsDueWorkInDueTimeThenSubmissionOrder) {
    SimRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test", QualityOfService::utility);
    std::vector<std::string> order;
    runtime.mainQueue().asyncAfter(0.5, [&] { order.push_back("main+0.5"); });
    queue->async([&] { order.push_back("queue+0"); });
    runtime.mainQueue().async([&] { order.push_back("main+0"); });
    queue->asyncAfter(0.5, [&] { order.push_back("queue+0.5"); });

    // Runs what is due at time 0 and does not jump ahead to the items at 0.5.
    runtime.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"queue+0", "main+0"}));
    // Both remaining items are due at 0.5. The tie goes to the one submitted first, even though
    // they sit on different queues.
    runtime.advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"queue+0", "main+0", "main+0.5", "queue+0.5"}));
    EXPECT_DOUBLE_EQ(runtime.now(), 0.5);
}

TEST(SimRuntime, CancelledDelayedWorkNeverRuns) {
    SimRuntime runtime;
    int runs = 0;
    {
        // Storing the result in a ScopedTask ties the work to this block, so leaving it cancels
        // the work without a call to cancel.
        ScopedTask pending = runtime.mainQueue().asyncAfter(1.0, [&] { ++runs; });
        EXPECT_TRUE(pending.isPending());
    }
    // A plain handle does not cancel when it goes away, so this one needs the explicit call.
    auto handle = runtime.mainQueue().asyncAfter(1.0, [&] { ++runs; });
    handle.cancel();
    // Goes well past the due time of 1.0, so a count of 0 means cancelled and not merely early.
    runtime.advance(2.0);
    EXPECT_EQ(runs, 0);
}

// Whoever keeps the handle of delayed work can ask whether it still waits, including the task itself
// while it runs, so that it may schedule its own successor.
TEST(SimRuntime, DelayedWorkStopsBeingPendingAsItStarts) {
    SimRuntime runtime;
    // Declared before the work is scheduled so that the closure can capture it by reference and
    // ask about itself once it runs.
    ScopedTask pending;
    std::vector<bool> seenWhileRunning;
    pending = runtime.mainQueue().asyncAfter(1.0, [&] { seenWhileRunning.push_back(pending.isPending()); });
    runtime.advance(0.5);
    EXPECT_TRUE(pending.isPending());
    runtime.advance(0.5);
    // One entry shows the work ran once, and false shows it had stopped counting as pending before
    // its body began.
    EXPECT_EQ(seenWhileRunning, std::vector<bool>{false});
    EXPECT_FALSE(pending.isPending());
    pending.cancel();  // too late: changes nothing
    EXPECT_FALSE(pending.isPending());
}

TEST(SimRuntime, RepeatingTimerFiresEachIntervalUntilDestroyed) {
    SimRuntime runtime;
    int fired = 0;
    // The interval is 0.75 and the tolerance 0.1. Firing is expected at the interval itself:
    // nothing by 0.74, once at 0.75.
    auto timer = runtime.scheduleRepeating(runtime.mainQueue(), 0.75, 0.1, [&] { ++fired; });
    runtime.advance(0.74);
    EXPECT_EQ(fired, 0);
    runtime.advance(0.01);
    EXPECT_EQ(fired, 1);
    // Time goes from 0.75 to 2.25 in one step, which covers the firings at 1.5 and 2.25. They are
    // not merged into one, so the count goes from 1 to 3.
    runtime.advance(1.5);
    EXPECT_EQ(fired, 3);
    timer.reset();
    runtime.advance(10);
    EXPECT_EQ(fired, 3);
    // The record outlasts the timer, so the tolerance can still be read after the reset.
    ASSERT_EQ(runtime.timerRecords().size(), 1u);
    EXPECT_DOUBLE_EQ(runtime.timerRecords()[0].tolerance, 0.1);
}

// A timer keeps its queue's work going when the queue's owner lets go of the queue first, as
// delayed work does and as the host runtime's timers do.
TEST(SimRuntime, RepeatingTimerOutlivesItsQueueObject) {
    SimRuntime runtime;
    auto queue = runtime.makeSerialQueue("q", QualityOfService::utility);
    int fired = 0;
    auto timer = runtime.scheduleRepeating(*queue, 1.0, 0, [&] { ++fired; });
    queue.reset();
    // Firings fall at 1.0, 2.0 and 3.0. The last one counts because advance includes work due
    // exactly at the time it reaches.
    runtime.advance(3.0);
    EXPECT_EQ(fired, 3);
    timer.reset();
    runtime.advance(3.0);
    EXPECT_EQ(fired, 3);
}

TEST(SimRuntime, SumsOfSmallDelaysStayExact) {
    SimRuntime runtime;
    int fired = 0;
    // In doubles 0.1 + 0.1 + 0.1 gives 0.30000000000000004 and not 0.3, yet three such steps must
    // bring this work due and run it once.
    runtime.mainQueue().asyncAfter(0.3, [&] { ++fired; });
    runtime.advance(0.1);
    runtime.advance(0.1);
    runtime.advance(0.1);
    EXPECT_EQ(fired, 1);
}

TEST(SimRuntime, WorkPostedByWorkForNowRunsInTheSameDrain) {
    SimRuntime runtime;
    auto queue = runtime.makeSerialQueue("q", QualityOfService::utility);
    bool finished = false;
    // The inner closure is queued only while the drain is under way, so runUntilIdle must look for
    // new due work after each item instead of working through a fixed list.
    queue->async([&] { runtime.mainQueue().async([&] { finished = true; }); });
    runtime.runUntilIdle();
    EXPECT_TRUE(finished);
}

TEST(SimRuntime, MainQueueIsCurrentOutsideOtherQueues) {
    SimRuntime runtime;
    auto queue = runtime.makeSerialQueue("q", QualityOfService::utility);
    EXPECT_TRUE(runtime.mainQueue().isCurrent());
    // Both flags start at the opposite of what is expected, so a closure that never ran would fail
    // the test.
    bool mainCurrentInside = true;
    bool queueCurrentInside = false;
    // sync returns after the closure has run, so no drain is needed before the checks.
    queue->sync([&] {
        mainCurrentInside = runtime.mainQueue().isCurrent();
        queueCurrentInside = queue->isCurrent();
    });
    EXPECT_FALSE(mainCurrentInside);
    EXPECT_TRUE(queueCurrentInside);
}

TEST(SimRuntime, NextDueSkipsCancelledWork) {
    SimRuntime runtime;
    EXPECT_EQ(runtime.nextDue(), std::nullopt);
    ScopedTask early = runtime.mainQueue().asyncAfter(1.0, [] {});
    auto timer = runtime.scheduleRepeating(runtime.mainQueue(), 2.0, 0.5, [] {});
    EXPECT_EQ(runtime.nextDue(), 1.0);
    early.cancel();
    EXPECT_EQ(runtime.nextDue(), 2.0);  // a repeating timer is due at its interval, tolerance aside
    timer.reset();
    EXPECT_EQ(runtime.nextDue(), std::nullopt);
}

// Only work that moves the earliest due time is reported, posted work included, on the thread
// that schedules it.
TEST(SimRuntime, ReportsWorkScheduledBeforeEverythingPending) {
    SimRuntime runtime;
    std::vector<double> reported;
    // Due times 2.0, 3.0, 1.0 and 0.0 follow. 3.0 is left out because 2.0 is already pending,
    // while the other three each become the new earliest.
    runtime.setOnEarliestChanged([&](double due) { reported.push_back(due); });
    runtime.mainQueue().asyncAfter(2.0, [] {});
    runtime.mainQueue().asyncAfter(3.0, [] {});
    runtime.mainQueue().asyncAfter(1.0, [] {});
    // The callback appends to the vector on this second thread, so the join must come before the
    // vector is read.
    std::thread([&] { runtime.mainQueue().async([] {}); }).join();
    EXPECT_EQ(reported, (std::vector<double>{2.0, 1.0, 0.0}));
    runtime.setOnEarliestChanged({});
    runtime.mainQueue().async([] {});
    EXPECT_EQ(reported.size(), 3u);
}

TEST(SimRuntime, FollowsAClockForTimeAndScheduling) {
    SimRuntime runtime;
    double clock = 0;
    runtime.followClock([&] { return clock; });
    std::vector<double> ranAt;
    // The due time is fixed at scheduling, 0 + 1.0 = 1.0, and does not shift when the clock jumps
    // to 5.0.
    runtime.mainQueue().asyncAfter(1.0, [&] { ranAt.push_back(runtime.now()); });
    clock = 5.0;
    EXPECT_DOUBLE_EQ(runtime.now(), 5.0);
    EXPECT_DOUBLE_EQ(runtime.monotonicNow(), 5.0);
    // Scheduled with the clock at 5.0, so it is due at 6.0.
    runtime.mainQueue().asyncAfter(1.0, [&] { ranAt.push_back(runtime.now()); });
    EXPECT_EQ(runtime.nextDue(), 1.0);
    runtime.runUntilIdle();  // the overdue item runs; the one scheduled after the clock moved waits
    // The late item sees the clock's 5.0 as the current time, not its own due time of 1.0.
    EXPECT_EQ(ranAt, (std::vector<double>{5.0}));
    EXPECT_EQ(runtime.nextDue(), 6.0);
    clock = 6.0;
    runtime.runUntilIdle();
    EXPECT_EQ(ranAt, (std::vector<double>{5.0, 6.0}));
    // Letting go of the clock keeps the time it reached.
    runtime.followClock({});
    EXPECT_DOUBLE_EQ(runtime.now(), 6.0);
    // With no clock to follow, advance moves time again: 6.0 + 1.0 = 7.0.
    runtime.advance(1.0);
    EXPECT_DOUBLE_EQ(runtime.now(), 7.0);
}

TEST(SimRuntime, UUIDsAreDistinctAndCanonical) {
    SimRuntime runtime;
    auto a = runtime.makeUUID();
    auto b = runtime.makeUUID();
    EXPECT_NE(a, b);
    // The canonical form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(a.size(), 36u);
}

}  // namespace
}  // namespace qvt::sim
