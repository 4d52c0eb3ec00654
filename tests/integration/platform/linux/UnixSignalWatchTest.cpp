/*
 * Raises real signals in the test process and checks that UnixSignalWatch passes them to its
 * callback on the default GLib main context. Callbacks run only while that context is iterated, so
 * a test raises a signal and then pumps the loop with iterateUntil before it looks at the result.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/linux/UnixSignalWatch.h"

namespace qvt::host {
namespace {

// Runs the default main context until the condition holds; the deadline only guards a broken run.
template <typename Condition>
bool iterateUntil(Condition condition) {
    // GLib's monotonic clock counts microseconds. The iterations below do not block, so the
    // deadline is looked at even when no event comes.
    gint64 giveUp = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!condition() && g_get_monotonic_time() < giveUp) g_main_context_iteration(nullptr, FALSE);
    // Asked once more, so that a condition met by the last iteration counts even if time has run
    // out.
    return condition();
}

TEST(UnixSignalWatch, DeliversEachSignalOnTheMainLoopWithItsNumber) {
    std::vector<int> received;
    bool ranOnMainContext = true;
    UnixSignalWatch watch({SIGUSR1, SIGUSR2}, [&](int signal) {
        received.push_back(signal);
        ranOnMainContext = ranOnMainContext && g_main_context_is_owner(g_main_context_default());
    });
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    // Waiting here before the next signal is raised fixes the order that is compared below.
    ASSERT_TRUE(iterateUntil([&] { return received.size() == 1; }));
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    ASSERT_TRUE(iterateUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<int>{SIGUSR2, SIGUSR1}));
    EXPECT_TRUE(ranOnMainContext);
}

TEST(UnixSignalWatch, ASecondWatchAfterTheFirstIsGoneStillReceives) {
    int first = 0, second = 0;
    {
        UnixSignalWatch watch({SIGUSR1}, [&](int) { ++first; });
    }
    UnixSignalWatch watch({SIGUSR1}, [&](int) { ++second; });
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    ASSERT_TRUE(iterateUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
}

}  // namespace
}  // namespace qvt::host
