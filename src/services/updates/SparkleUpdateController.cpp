/*
 * Queues one-shot background update checks on the main queue and keeps their task handles in the
 * controller. The delayed task reaches the controller through a weak reference, so waiting for a
 * check does not extend its life.
 */
#include "services/updates/SparkleUpdateController.h"

namespace qvt {

std::shared_ptr<SparkleUpdateController> SparkleUpdateController::create(Runtime& runtime, LogSink& log,
                                                                         std::unique_ptr<Updater> updater) {
    return std::shared_ptr<SparkleUpdateController>(
        new SparkleUpdateController(runtime, log, std::move(updater)));
}

SparkleUpdateController::SparkleUpdateController(Runtime& runtime, LogSink& log,
                                                 std::unique_ptr<Updater> updater)
    : runtime_(runtime), logger_(log, "SparkleUpdates"), updaterController_(std::move(updater)) {}

void SparkleUpdateController::scheduleBackgroundCheck(double delaySeconds) {
    std::weak_ptr<SparkleUpdateController> weak = weak_from_this();
    pendingChecks_.emplace_back(runtime_.mainQueue().asyncAfter(delaySeconds, [weak] {
        auto self = weak.lock();
        // A controller may be created with a null updater; its scheduled checks then end here
        // without logging or checking.
        if (!self || !self->updaterController_) return;
        self->logger_.debug("Checking for updates in background");
        self->updaterController_->checkForUpdatesInBackground();
    }));
}

}  // namespace qvt
