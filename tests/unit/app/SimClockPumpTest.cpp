#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/entry/SimClockPump.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {
namespace {

// A simulated runtime stands in for the host: what the pump has armed is its pending work, and
// advancing it is time passing on the host's clock.
class SimClockPumpTest : public ::testing::Test {
protected:
    SimClockPumpTest() {
        host.advance(100);  // the two clocks start apart
        simulated.advance(7);
        pump = SimClockPump::create(host, simulated);
    }

    std::optional<double> hostWakeIn() const {
        auto due = host.nextDue();
        if (!due) return std::nullopt;
        return *due - host.now();
    }

    sim::SimRuntime host;
    sim::SimRuntime simulated;
    std::shared_ptr<SimClockPump> pump;
    std::vector<double> ranAt;  // virtual times at which simulated work ran
    Task record() {
        return [this] { ranAt.push_back(simulated.now()); };
    }
};

TEST_F(SimClockPumpTest, NothingDueArmsNothing) {
    EXPECT_EQ(hostWakeIn(), std::nullopt);
    host.advance(3600);
    EXPECT_EQ(hostWakeIn(), std::nullopt);
    EXPECT_DOUBLE_EQ(simulated.now(), 3607);  // virtual time followed the host all the same
}

TEST_F(SimClockPumpTest, ScheduledItemFiresAtItsTime) {
    simulated.mainQueue().asyncAfter(2.0, record());
    EXPECT_EQ(hostWakeIn(), 2.0);
    host.advance(1.999);
    EXPECT_TRUE(ranAt.empty());
    host.advance(0.001);
    EXPECT_EQ(ranAt, (std::vector<double>{9.0}));
    EXPECT_EQ(hostWakeIn(), std::nullopt);
}

TEST_F(SimClockPumpTest, EarlierItemRearms) {
    simulated.mainQueue().asyncAfter(5.0, record());
    simulated.mainQueue().asyncAfter(1.0, record());
    EXPECT_EQ(hostWakeIn(), 1.0);
    host.advance(1.0);
    EXPECT_EQ(hostWakeIn(), 4.0);  // the later one is armed once the earlier one has run
    host.advance(4.0);
    EXPECT_EQ(ranAt, (std::vector<double>{8.0, 12.0}));
}

TEST_F(SimClockPumpTest, PostedWorkRunsAtOnce) {
    simulated.mainQueue().asyncAfter(60, record());
    host.advance(10);
    simulated.mainQueue().async(record());
    EXPECT_EQ(hostWakeIn(), 0.0);
    host.runUntilIdle();
    EXPECT_EQ(ranAt, (std::vector<double>{17.0}));
    EXPECT_EQ(hostWakeIn(), 50.0);
}

// Work scheduled after a quiet spell counts from the host's present, not from the last item run.
TEST_F(SimClockPumpTest, DelaysCountFromTheHostsPresent) {
    host.advance(30);
    simulated.mainQueue().asyncAfter(2.0, record());
    EXPECT_EQ(hostWakeIn(), 2.0);
    host.advance(2.0);
    EXPECT_EQ(ranAt, (std::vector<double>{39.0}));
}

TEST_F(SimClockPumpTest, WorkScheduledBySimulatedWorkIsArmedAfterTheDrain) {
    simulated.mainQueue().asyncAfter(1.0, [&] {
        simulated.mainQueue().async(record());
        simulated.mainQueue().asyncAfter(3.0, record());
    });
    host.advance(1.0);
    EXPECT_EQ(ranAt, (std::vector<double>{8.0}));
    EXPECT_EQ(hostWakeIn(), 3.0);
    EXPECT_EQ(host.pendingTaskCount(), 1u);  // one host timer, not one per simulated post
}

TEST_F(SimClockPumpTest, RepeatingTimerArmsForEachDueTime) {
    int fired = 0;
    auto timer = simulated.scheduleRepeating(simulated.mainQueue(), 2.0, 1.0, [&] { ++fired; });
    EXPECT_EQ(hostWakeIn(), 2.0);
    host.advance(2.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(hostWakeIn(), 2.0);
    host.advance(4.0);
    EXPECT_EQ(fired, 3);
    timer.reset();
    host.advance(2.0);  // the firing armed before the timer stopped finds nothing to run
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(hostWakeIn(), std::nullopt);
}

TEST_F(SimClockPumpTest, DestroyingThePumpCancels) {
    simulated.mainQueue().asyncAfter(1.0, record());
    pump.reset();
    EXPECT_EQ(hostWakeIn(), std::nullopt);
    simulated.mainQueue().async(record());
    EXPECT_EQ(hostWakeIn(), std::nullopt);
    host.advance(10);
    EXPECT_TRUE(ranAt.empty());
    EXPECT_DOUBLE_EQ(simulated.now(), 7.0);  // time reached stays; nothing drives it further
}

}  // namespace
}  // namespace qvt
