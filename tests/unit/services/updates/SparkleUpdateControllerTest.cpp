/*
 * Checks in virtual time that a scheduled update check reaches the updater once its delay has
 * passed, and not at all if the controller is gone by then.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/updates/SparkleUpdateController.h"

namespace qvt {
namespace {

class RecordingUpdater final : public Updater {
public:
    explicit RecordingUpdater(int& checks) : checks_(checks) {}
    void checkForUpdatesInBackground() override { ++checks_; }

private:
    // Refers to the test's own counter, because ownership of the updater passes to the controller.
    int& checks_;
};

TEST(SparkleUpdateController, EachScheduledCheckRunsOnceAfterItsDelay) {
    sim::SimMac mac;
    int checks = 0;
    auto updates =
        SparkleUpdateController::create(mac.runtime, mac.log, std::make_unique<RecordingUpdater>(checks));
    updates->scheduleBackgroundCheck(10.0);
    // A second request neither replaces the first nor merges with it, so both fire at 10.0.
    updates->scheduleBackgroundCheck(10.0);
    mac.runtime.advance(9.9);
    EXPECT_EQ(checks, 0);
    mac.runtime.advance(0.1);
    EXPECT_EQ(checks, 2);
    mac.runtime.advance(60.0);
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Checking for updates in background"));
}

TEST(SparkleUpdateController, AControllerReleasedBeforeTheDelayChecksNothing) {
    sim::SimMac mac;
    int checks = 0;
    auto updates =
        SparkleUpdateController::create(mac.runtime, mac.log, std::make_unique<RecordingUpdater>(checks));
    updates->scheduleBackgroundCheck(10.0);
    // The pending check must not keep the controller alive.
    updates.reset();
    mac.runtime.advance(20.0);
    EXPECT_EQ(checks, 0);
}

}  // namespace
}  // namespace qvt
