/*
 * Drives a debouncer on simulated time and checks when its callback fires and with which paths.
 * Each test schedules paths, advances the runtime by hand and reads what the callback recorded.
 * Since the clock moves only through `advance`, the edges of the delay can be tested exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/IconRefreshDebouncer.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {
namespace {

struct Flushes {
    std::vector<std::pair<double, std::set<std::string>>> seen;
};

class Debouncing : public ::testing::Test {
protected:
    sim::SimRuntime runtime;
    Flushes flushes;
    // Declared after the runtime and the record its callback uses, so it is destroyed before both.
    std::unique_ptr<IconRefreshDebouncer> debouncer = std::make_unique<IconRefreshDebouncer>(
        runtime.mainQueue(),
        [this](std::set<std::string> paths) { flushes.seen.emplace_back(runtime.now(), std::move(paths)); });
};

TEST_F(Debouncing, ChangesCloserThanAQuarterSecondEndInOneRefreshAfterTheLast) {
    debouncer->schedule("/Applications/Safari.app");
    runtime.advance(0.1);
    debouncer->schedule("/Applications/Mail.app");
    debouncer->schedule("/Applications/Safari.app");
    // The last schedule came at 0.1, so the quarter second ends at 0.35. The clock now reads 0.34:
    // a timer still counting from the first schedule would have fired at 0.25.
    runtime.advance(0.24);
    EXPECT_TRUE(flushes.seen.empty());
    runtime.advance(0.01);
    ASSERT_EQ(flushes.seen.size(), 1u);
    EXPECT_DOUBLE_EQ(flushes.seen[0].first, 0.35);
    EXPECT_EQ(flushes.seen[0].second,
              (std::set<std::string>{"/Applications/Mail.app", "/Applications/Safari.app"}));
    EXPECT_TRUE(debouncer->pendingPaths().empty());
    // A leftover timer from the earlier schedules would show up here as a second flush.
    runtime.advance(5);
    EXPECT_EQ(flushes.seen.size(), 1u);
}

TEST_F(Debouncing, SeparateBurstsRefreshSeparately) {
    debouncer->schedule("/A.app");
    runtime.advance(0.3);
    debouncer->schedule("/B.app");
    runtime.advance(0.3);
    ASSERT_EQ(flushes.seen.size(), 2u);
    EXPECT_EQ(flushes.seen[0].second, std::set<std::string>{"/A.app"});
    EXPECT_EQ(flushes.seen[1].second, std::set<std::string>{"/B.app"});
}

TEST_F(Debouncing, APendingRefreshDiesWithItsOwner) {
    debouncer->schedule("/A.app");
    // The refresh was due at 0.25; advancing well past that shows that destroying the debouncer
    // cancels it.
    debouncer.reset();
    runtime.advance(1);
    EXPECT_TRUE(flushes.seen.empty());
}

}  // namespace
}  // namespace qvt
