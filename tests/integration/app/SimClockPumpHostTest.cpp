#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "app/entry/SimClockPump.h"
#include "platform/linux/HostRuntime.h"
#include "platform/sim/SimRuntime.h"
#include "support/MainLoop.h"

namespace qvt {
namespace {

using test::MainLoop;

std::size_t pendingOnMainQueue(host::HostRuntime& runtime) {
    return dynamic_cast<host::HostMainQueue&>(runtime.mainQueue()).work()->pendingCount();
}

// The shipped pairing: the GLib main loop drives the simulated runtime through the pump.
TEST(SimClockPumpOnHost, RunsSimulatedWorkOnTheMainThreadWhenDue) {
    host::HostRuntime host;
    sim::SimRuntime simulated;
    auto pump = SimClockPump::create(host, simulated);
    EXPECT_EQ(pendingOnMainQueue(host), 0u);

    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> postedRan = false;
    std::atomic<bool> ranOnMain = false;
    // Posted from another thread while nothing is armed.
    std::thread([&] {
        simulated.mainQueue().async([&] {
            ranOnMain = std::this_thread::get_id() == mainThread;
            postedRan = true;
        });
    }).join();
    ASSERT_TRUE(MainLoop::runUntil([&] { return postedRan.load(); }));
    EXPECT_TRUE(ranOnMain);

    double scheduledAt = simulated.now();
    double ranAt = 0;
    simulated.mainQueue().asyncAfter(0.02, [&] { ranAt = simulated.now(); });
    ASSERT_TRUE(MainLoop::runUntil([&] { return ranAt > 0; }));
    EXPECT_GE(ranAt, scheduledAt + 0.02);
    EXPECT_EQ(pendingOnMainQueue(host), 0u);  // nothing left to wake for

    pump.reset();
    simulated.mainQueue().async([] {});
    EXPECT_EQ(pendingOnMainQueue(host), 0u);
}

// In the shell the simulated ports answer on the global queues from worker threads (a thumbnail's
// capture, for one), so reaching a global queue must be safe from several threads at once.
TEST(SimClockPumpOnHost, GlobalQueuesAreReachedSafelyFromSeveralThreads) {
    sim::SimRuntime simulated;
    constexpr int kThreads = 4;
    std::array<DispatchQueue*, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { seen[i] = &simulated.globalQueue(QualityOfService::userInitiated); });
    }
    for (std::thread& thread : threads) thread.join();
    for (DispatchQueue* queue : seen)
        EXPECT_EQ(queue, &simulated.globalQueue(QualityOfService::userInitiated));
    EXPECT_NE(&simulated.globalQueue(QualityOfService::utility), seen[0]);
}

}  // namespace
}  // namespace qvt
