// SparkleUpdateController: asks the updater for one background check some seconds after start-up.
//
//   auto updates = SparkleUpdateController::create(runtime, log, makeUpdater());
//   updates->scheduleBackgroundCheck(10.0);
//
// Each scheduled check runs once on the main queue after its delay, and only while the controller
// still exists. Thread affinity: main queue.
#pragma once

#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Updater.h"

namespace qvt {

class SparkleUpdateController : public std::enable_shared_from_this<SparkleUpdateController> {
public:
    static std::shared_ptr<SparkleUpdateController> create(Runtime& runtime, LogSink& log,
                                                           std::unique_ptr<Updater> updater);

    void scheduleBackgroundCheck(double delaySeconds);

private:
    SparkleUpdateController(Runtime& runtime, LogSink& log, std::unique_ptr<Updater> updater);

    Runtime& runtime_;
    Logger logger_;
    std::unique_ptr<Updater> updaterController_;
    // Pending checks die with the controller.
    std::vector<ScopedTask> pendingChecks_;
};

}  // namespace qvt
