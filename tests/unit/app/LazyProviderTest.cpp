/*
 * Checks that a LazyProvider runs its factory once, on first use, and hands out that same object
 * afterwards. Building belongs to the main queue, while work on other queues may use the finished
 * object.
 */
#include <gtest/gtest.h>

#include "app/LazyProvider.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {
namespace {

struct Index {
    int warmed = 0;
};

TEST(LazyProvider, BuildsOnFirstUseAndKeepsTheOne) {
    sim::SimRuntime runtime;
    int built = 0;
    LazyProvider<Index> index(runtime.mainQueue(), [&] {
        ++built;
        return std::make_shared<Index>();
    });
    EXPECT_FALSE(index.isBuilt());
    index.get().warmed++;
    index.get().warmed++;
    EXPECT_EQ(built, 1);
    EXPECT_EQ(index.shared()->warmed, 2);
}

TEST(LazyProvider, WorkOffTheMainQueueUsesWhatTheMainQueueBuilt) {
    sim::SimRuntime runtime;
    LazyProvider<Index> index(runtime.mainQueue(), [] { return std::make_shared<Index>(); });
    auto warmup = runtime.makeSerialQueue("com.quorvantile.macos.startapp.index", QualityOfService::utility);
    // The capture calls shared() while the test is still on the main queue, so the build happens
    // there and the worker receives only the finished object.
    warmup->async([provider = index.shared()] { provider->warmed++; });
    runtime.runUntilIdle();
    EXPECT_EQ(index.get().warmed, 1);
}

TEST(LazyProviderDeathTest, ABuildFromAnotherQueueStopsTheProcess) {
    // Threadsafe style runs the test binary again for the child process instead of continuing from
    // a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            sim::SimRuntime runtime;
            LazyProvider<Index> index(runtime.mainQueue(), [] { return std::make_shared<Index>(); });
            runtime.globalQueue(QualityOfService::utility).async([&] { index.get(); });
            runtime.runUntilIdle();
        },
        "check failed");
}

}  // namespace
}  // namespace qvt
