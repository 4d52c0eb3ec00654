/*
 * Turns a sleep request and a lock request into calls on the injected ports and reduces each
 * outcome to a bool. The two methods are independent and keep no state between calls.
 */
#include "services/system/SystemActionProvider.h"

#include <string>

namespace qvt {

SystemActionProvider::SystemActionProvider(PowerManagement& power, Processes& processes, LogSink& log)
    : power_(power), processes_(processes), logger_(log, "SystemActionProvider") {}

bool SystemActionProvider::sleep() {
    Result<int> status = power_.sleepSystem();
    // Two failures look alike to the caller: no status at all, which returns without a log line,
    // and a non-zero status, which is logged.
    if (!status) return false;
    if (*status != 0) logger_.debug("IOPMSleepSystem failed (status: " + std::to_string(*status) + ")");
    return *status == 0;
}

bool SystemActionProvider::lockScreen() {
    if (!processes_.isExecutableFile(kSessionToolPath)) {
        logger_.debug(std::string("CGSession tool not found at path: ") + kSessionToolPath);
        return false;
    }
    // Started and left alone; the process adapter reaps it when it ends.
    Result<void> launched = processes_.launch(kSessionToolPath, {"-suspend"});
    if (!launched) {
        logger_.debug("CGSession launch failed: " + launched.error().message);
        return false;
    }
    return true;
}

}  // namespace qvt
