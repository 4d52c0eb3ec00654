/*
 * Exercises the runtime's queues, timers, main loop, shutdown and process facts with real threads.
 * Work for the main queue runs only while the test's own thread iterates the loop, mostly through
 * MainLoop::runUntil; serial queues run theirs on worker threads. The tests therefore post work,
 * wait for a condition, and only then read the results. Plain variables are used where one thread
 * touches them or a sync orders the accesses, atomics or Trace elsewhere.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/HostRuntime.h"
#include "support/MainLoop.h"

namespace qvt::host {
namespace {

using namespace std::chrono_literals;
using test::MainLoop;

// Only turns a hang into a failure; never a measure of speed.
constexpr auto kDeadline = 60s;

// Records strings from any thread.
class Trace {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // adding.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

using Strings = std::vector<std::string>;

TEST(HostRuntime, MainQueueRunsWorkLaterOnTheMainThreadInOrder) {
    HostRuntime runtime;
    const auto mainThread = std::this_thread::get_id();
    // Needs no lock, because both the queued work and the checks run on the main thread.
    std::vector<int> order;
    bool isAlwaysMain = true;
    for (int i = 0; i < 100; ++i) {
        runtime.mainQueue().async([&, i] {
            order.push_back(i);
            isAlwaysMain =
                isAlwaysMain && std::this_thread::get_id() == mainThread && runtime.mainQueue().isCurrent();
        });
    }
    // The loop has not been iterated yet, so any entry here must have been added by async itself.
    EXPECT_TRUE(order.empty()) << "async never runs inline";
    ASSERT_TRUE(MainLoop::runUntil([&] { return order.size() == 100; }));
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(isAlwaysMain);
}

TEST(HostRuntime, MainQueueWorkPostedFromOtherThreadsWakesTheLoop) {
    HostRuntime runtime;
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) runtime.mainQueue().async([&] { done.fetch_add(1); });
        });
    }
    for (auto& producer : producers) producer.join();
    // 4 producers post 250 items each. The count can reach 1000 only if no post from another
    // thread is lost.
    ASSERT_TRUE(MainLoop::runUntil([&] { return done.load() == 1000; }));
}

TEST(HostRuntime, SerialQueueRunsWorkOneAtATimeInSubmissionOrderFromManyProducers) {
    HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test.fifo", QualityOfService::utility);
    constexpr int kProducers = 8;
    constexpr int kItems = 500;
    std::mutex submitting;  // makes the submission order observable
    int nextTicket = 0;
    std::vector<int> ran;  // touched only by the queue's thread
    std::atomic<int> running{0};
    std::atomic<bool> isOverlapping{false};
    std::atomic<bool> isOffQueue{false};
    std::set<std::thread::id> threads;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < kItems; ++i) {
                // Taking a ticket and submitting it happen under one lock, so ticket order is
                // submission order. Without it, a producer could take ticket 5 and submit after
                // ticket 6, and a correct queue would seem to reorder.
                std::lock_guard lock(submitting);
                // The capture is evaluated here, by the producer holding the lock, and not when
                // the work runs.
                queue->async([&, ticket = nextTicket++] {
                    // fetch_add returns the earlier value, so anything but 0 means another item is
                    // still between this line and the matching fetch_sub.
                    if (running.fetch_add(1) != 0) isOverlapping = true;
                    if (!queue->isCurrent() || runtime.mainQueue().isCurrent()) isOffQueue = true;
                    threads.insert(std::this_thread::get_id());
                    ran.push_back(ticket);
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (auto& producer : producers) producer.join();
    // Waits behind all 4000 items and makes their writes visible here, so the plain vector and set
    // can be read without a lock.
    queue->sync([] {});
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kProducers * kItems));
    for (std::size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i], static_cast<int>(i)) << "at " << i;
    EXPECT_FALSE(isOverlapping);
    EXPECT_FALSE(isOffQueue);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(HostRuntime, DelayedWorkRunsInDueOrderAndCancelledWorkNever) {
    HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test.delays", QualityOfService::utility);
    struct Target {
        const char* name;
        DispatchQueue* queue;
    };
    for (auto target : {Target{"main", &runtime.mainQueue()}, Target{"serial", queue.get()}}) {
        Trace trace;
        // Posted latest-due first, so a slow post can only widen the gaps.
        ScopedTask last = target.queue->asyncAfter(0.3, [&] { trace.add("0.3"); });
        target.queue->asyncAfter(0.2, [&] { trace.add("0.2"); });
        // This handle does not cancel on destruction: the 0.2 s and 0.1 s tasks drop theirs at
        // once and still run. It has to be cancelled by hand below.
        auto cancelled = target.queue->asyncAfter(0.15, [&] { trace.add("cancelled"); });
        {
            // Held as a ScopedTask, the work is cancelled when the block ends, long before it is
            // due.
            ScopedTask dropped = target.queue->asyncAfter(0.05, [&] { trace.add("scoped"); });
        }
        target.queue->asyncAfter(0.1, [&] { trace.add("0.1"); });
        // Due at once but submitted before the plain async, so it must run first: due time
        // decides, then submission order.
        target.queue->asyncAfter(0, [&] { trace.add("0 after"); });
        target.queue->async([&] { trace.add("async"); });
        cancelled.cancel();
        // Five entries are the tasks neither cancelled nor dropped. The two others were due before
        // 0.3 s, so if they ran they would show up in the comparison below.
        ASSERT_TRUE(MainLoop::runUntil([&] { return trace.size() == 5; })) << target.name;
        EXPECT_EQ(trace.entries(), (Strings{"0 after", "async", "0.1", "0.2", "0.3"})) << target.name;
        EXPECT_FALSE(last.isPending()) << target.name << ": work that ran no longer waits";
    }
}

// The main loop sleeps until the earliest work it will run: cancelled work at the front of the
// queue is dropped once the loop has run what was due, instead of waking it later for nothing.
TEST(HostRuntime, MainQueueDropsCancelledWorkAtItsFront) {
    HostRuntime runtime;
    // Reaches the work list behind the main queue to inspect it. Casting a reference throws on a
    // wrong type, so a null result need not be handled.
    auto& mainWork = *dynamic_cast<HostMainQueue&>(runtime.mainQueue()).work();
    ScopedTask cancelled = runtime.mainQueue().asyncAfter(60, [] {});
    runtime.mainQueue().asyncAfter(120, [] {});
    bool ran = false;
    // Gives the loop something due, since the cancelled item is dropped only after a pass that
    // runs work.
    runtime.mainQueue().async([&] { ran = true; });
    cancelled.cancel();
    ASSERT_TRUE(MainLoop::runUntil([&] { return ran; }));
    EXPECT_EQ(mainWork.pendingCount(), 1u);
    ASSERT_TRUE(mainWork.earliestDue());
    // 90 s lies between the two delays: the cancelled 60 s item would fail this, and the 120 s
    // item passes with 30 s to spare for a slow run.
    EXPECT_GT(*mainWork.earliestDue(), WorkItemQueue::nowMicros() + 90 * G_USEC_PER_SEC)
        << "the 120 s item leads";
}

TEST(HostRuntime, RepeatingTimerFiresUntilDestroyed) {
    HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test.timer", QualityOfService::utility);
    // The cast gives both list elements the same pointer type, which the braced list needs to
    // deduce its own.
    for (DispatchQueue* target : {&runtime.mainQueue(), static_cast<DispatchQueue*>(queue.get())}) {
        std::atomic<int> fired{0};
        std::atomic<bool> isOnQueue{true};
        auto timer = runtime.scheduleRepeating(*target, 0.01, 0.005, [&] {
            isOnQueue = isOnQueue && target->isCurrent();
            fired.fetch_add(1);
        });
        ASSERT_TRUE(MainLoop::runUntil([&] { return fired.load() >= 3; })) << target->label();
        timer.reset();
        // Read only after reset has returned. The test thus expects that no firing is still under
        // way on the worker by then.
        int firedAtStop = fired.load();
        // Work due after the timer's next firing runs after it, so once this marker has run a
        // live timer would have fired again.
        std::atomic<bool> isMarkerDone{false};
        target->asyncAfter(0.05, [&] { isMarkerDone = true; });
        ASSERT_TRUE(MainLoop::runUntil([&] { return isMarkerDone.load(); }));
        EXPECT_EQ(fired.load(), firedAtStop) << target->label();
        EXPECT_TRUE(isOnQueue) << target->label();
    }
}

TEST(HostRuntime, WorkerHandsResultsToTheMainQueueAndWaitsOnIt) {
    HostRuntime runtime;
    auto queue =
        runtime.makeSerialQueue("com.quorvantile.macos.test.handoff", QualityOfService::userInitiated);
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> isSyncedOnMain{false};
    std::atomic<int> syncedValue{0};
    std::vector<int> delivered;  // main thread only
    queue->async([&] {
        int value = 0;
        // The worker blocks here until the main thread, iterating in runUntil below, has run the
        // block. That wait is what makes it sound to write the worker's local variable from
        // another thread.
        runtime.mainQueue().sync([&] {
            isSyncedOnMain = std::this_thread::get_id() == mainThread;
            value = 42;
        });
        syncedValue = value;
        // The index is copied because the loop will have moved on, or ended, by the time the main
        // thread runs the item.
        for (int i = 0; i < 10; ++i) runtime.mainQueue().async([&delivered, i] { delivered.push_back(i); });
    });
    ASSERT_TRUE(MainLoop::runUntil([&] { return delivered.size() == 10; }));
    EXPECT_TRUE(isSyncedOnMain);
    EXPECT_EQ(syncedValue.load(), 42);
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(HostRuntime, SyncRunsInlineOnMainAndWaitsForEarlierWorkOnASerialQueue) {
    HostRuntime runtime;
    bool ran = false;
    // Nobody is iterating the main loop, so queueing the block and waiting for it would hang.
    runtime.mainQueue().sync([&] { ran = true; });
    EXPECT_TRUE(ran) << "sync onto main from main runs inline";

    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test.sync", QualityOfService::utility);
    int counter = 0;  // queue thread only, read after sync
    for (int i = 0; i < 100; ++i) queue->async([&] { ++counter; });
    int seen = -1;
    std::thread::id ranOn;
    // Runs behind the 100 increments on the same thread, so it must see them all. Returning from
    // sync then makes seen and ranOn readable here.
    queue->sync([&] {
        seen = counter;
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(seen, 100);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(HostRuntime, GlobalQueueRunsWorkInParallelAndSyncInline) {
    HostRuntime runtime;
    auto& global = runtime.globalQueue(QualityOfService::utility);
    // Each task waits for the other to start: only parallel work can finish.
    std::promise<void> firstStarted, secondStarted;
    auto first = firstStarted.get_future().share();
    auto second = secondStarted.get_future().share();
    std::atomic<int> finished{0};
    global.async([&] {
        firstStarted.set_value();
        // The wait is bounded so that a pool running one task at a time leaves the count short and
        // fails, instead of blocking for good.
        if (second.wait_for(kDeadline) == std::future_status::ready) finished.fetch_add(1);
    });
    global.async([&] {
        secondStarted.set_value();
        if (first.wait_for(kDeadline) == std::future_status::ready) finished.fetch_add(1);
    });
    ASSERT_TRUE(MainLoop::runUntil([&] { return finished.load() == 2; }));

    std::thread::id ranOn;
    bool wasCurrent = false;
    global.sync([&] {
        ranOn = std::this_thread::get_id();
        wasCurrent = global.isCurrent();
    });
    // Unlike on a serial queue, sync borrows the calling thread, which counts as being on the
    // queue only while the block runs.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(global.isCurrent());
    EXPECT_EQ(&global, &runtime.globalQueue(QualityOfService::utility));
}

TEST(HostRuntime, ReleasedSerialQueueStillRunsItsWorkThenItsThreadEnds) {
    HostRuntime runtime;
    std::atomic<int> ran{0};
    {
        // The only handle goes at the end of this block while work is still pending, so the
        // queue's work must outlive it.
        auto queue =
            runtime.makeSerialQueue("com.quorvantile.macos.test.released", QualityOfService::background);
        for (int i = 0; i < 50; ++i) queue->async([&] { ran.fetch_add(1); });
        queue->asyncAfter(0.02, [&] { ran.fetch_add(1); });
        // Adds 100 so that a wrong run cannot be mistaken for a right one: the total would be 151
        // and never settle at 51.
        auto cancelled = queue->asyncAfter(0.01, [&] { ran.fetch_add(100); });
        cancelled.cancel();
    }
    ASSERT_TRUE(MainLoop::runUntil([&] { return ran.load() == 51 && runtime.workerThreadCount() == 0; }));
    auto next = runtime.makeSerialQueue("com.quorvantile.macos.test.next", QualityOfService::background);
    EXPECT_EQ(runtime.workerThreadCount(), 1) << "the ended thread was joined";
}

TEST(HostRuntime, ShutdownFinishesRunningItemsDropsPendingWorkAndJoinsWorkers) {
    auto runtime = std::make_unique<HostRuntime>();
    auto queue = runtime->makeSerialQueue("com.quorvantile.macos.test.shutdown", QualityOfService::utility);
    auto waiter = runtime->makeSerialQueue("com.quorvantile.macos.test.waiter", QualityOfService::utility);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> started;
    std::atomic<bool> isRunningItemFinished{false};
    std::atomic<int> droppedRan{0};
    std::atomic<bool> isWaiterReleased{false};
    // A probe for leaked work: each closure that copies it raises the use count until that closure
    // is destroyed.
    auto capture = std::make_shared<int>(0);

    // Occupies the queue until released, so the items, delayed work and timer set up below stay
    // pending until shutdown begins.
    queue->async([&] {
        started.set_value();
        released.wait_for(kDeadline);
        isRunningItemFinished = true;
    });
    for (int i = 0; i < 10; ++i) queue->async([&, capture] { droppedRan.fetch_add(1); });
    queue->asyncAfter(0.01, [&, capture] { droppedRan.fetch_add(1); });
    runtime->mainQueue().async([&, capture] { droppedRan.fetch_add(1); });
    auto timer = runtime->scheduleRepeating(*queue, 0.01, 0, [&, capture] { droppedRan.fetch_add(1); });
    // A worker blocked on the main queue, which no one is running, must be let go.
    waiter->async([&] {
        runtime->mainQueue().sync([&] { droppedRan.fetch_add(1); });
        isWaiterReleased = true;
    });
    // Shutdown must find this item running and not merely queued, or it would be dropped along
    // with the rest.
    ASSERT_EQ(started.get_future().wait_for(kDeadline), std::future_status::ready);
    auto& mainWork = *dynamic_cast<HostMainQueue&>(runtime->mainQueue()).work();
    auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    // The two are the async posted above and the waiter's sync. Seeing both shows that the waiter
    // has reached the main queue, which nobody is serving.
    while (mainWork.pendingCount() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_EQ(mainWork.pendingCount(), 2u) << "the waiter is blocked in its sync";

    // Shutdown waits for the running item, which ends only when this thread releases it. Calling
    // it here would block until the item's own deadline.
    std::thread stopper([&] { runtime->shutdown(); });
    // The main context is not run here: the main queue's pending work must be dropped, not run.
    while (!runtime->isShutDown() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_TRUE(runtime->isShutDown());
    // Released only once shutdown has begun. Any earlier, the queue could move on to the pending
    // items and raise droppedRan.
    release.set_value();
    stopper.join();

    EXPECT_TRUE(isRunningItemFinished) << "shutdown waits for the running item";
    EXPECT_TRUE(isWaiterReleased);
    EXPECT_EQ(droppedRan.load(), 0);
    // The timer's closure holds a copy of the probe, so the timer is let go before the count is
    // checked.
    timer.reset();
    EXPECT_EQ(capture.use_count(), 1) << "dropped work is destroyed, not kept";

    // After shutdown nothing runs and nothing blocks.
    bool ran = false;
    // The queue handles remain usable after shutdown: async is ignored, and sync returns without
    // running its block.
    queue->async([&] { ran = true; });
    queue->sync([&] { ran = true; });
    runtime->globalQueue(QualityOfService::background).sync([&] { ran = true; });
    runtime->makeSerialQueue("com.quorvantile.macos.test.late", QualityOfService::utility)->sync([&] {
        ran = true;
    });
    runtime->mainQueue().async([&] { ran = true; });
    // The condition is never met, so this just iterates the loop for 0.05 s to give wrongly kept
    // work a chance to run.
    MainLoop::runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(ran);
    // Destroys the runtime while the queue handles are still alive, which has to work as well.
    runtime.reset();
}

TEST(HostRuntime, RunMainLoopReturnsWhenAskedFromAnyThread) {
    HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.test.quit", QualityOfService::utility);
    Trace trace;
    runtime.mainQueue().async([&] { trace.add("main"); });
    // The entry is added before the quit is requested, so it is in the trace by the time
    // runMainLoop returns.
    queue->asyncAfter(0.01, [&] {
        trace.add("worker");
        runtime.quitMainLoop();
    });
    runtime.runMainLoop();
    EXPECT_EQ(trace.entries(), (Strings{"main", "worker"}));

    runtime.quitMainLoop();
    runtime.runMainLoop();  // a quit asked before the run ends it at once
}

TEST(HostRuntime, ProcessFactsClocksAndUuids) {
    HostRuntime runtime;
    EXPECT_EQ(runtime.processId(), static_cast<int>(getpid()));
    setenv("QVT_HOST_RUNTIME_TEST", "value", 1);
    EXPECT_EQ(runtime.environment("QVT_HOST_RUNTIME_TEST"), std::optional<std::string>("value"));
    unsetenv("QVT_HOST_RUNTIME_TEST");
    EXPECT_EQ(runtime.environment("QVT_HOST_RUNTIME_TEST"), std::nullopt);

    double wall = runtime.wallClockNow();
    // The bound rules out a clock counting from boot, or one reporting a much smaller unit count
    // than seconds since 1970.
    EXPECT_GT(wall, 1.7e9);
    EXPECT_NEAR(wall, static_cast<double>(std::time(nullptr)), 5.0);
    double first = runtime.monotonicNow();
    // Two readings may be equal, so only going backwards is an error.
    EXPECT_LE(first, runtime.monotonicNow());

    // Uppercase only, with the fixed 4 of a random UUID opening the third group and the variant
    // digit 8, 9, A or B opening the fourth.
    const std::regex canonical("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto uuid = runtime.makeUUID();
        ASSERT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(HostRuntimeDeathTest, SyncOntoTheRunningSerialQueueStopsInsteadOfHanging) {
    // This style starts the test program afresh for the child instead of continuing from a fork,
    // which matters once threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The runtime is created inside the statement so that its worker belongs to the child. The
    // inner sync would wait for an item that cannot start until the outer one ends, so it must
    // abort with a failed check.
    EXPECT_DEATH(
        {
            HostRuntime runtime;
            auto queue =
                runtime.makeSerialQueue("com.quorvantile.macos.test.self", QualityOfService::utility);
            queue->sync([&] { queue->sync([] {}); });
        },
        "check failed");
}

}  // namespace
}  // namespace qvt::host
