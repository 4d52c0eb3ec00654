// SystemActionProvider: puts the Mac to sleep and locks its screen.
//
//   SystemActionProvider actions(power, processes, log);
//   if (!actions.sleep()) ...;        // the power-management service refused
//   actions.lockScreen();             // starts the session tool, does not wait for it
//
// Both act on the machine the ports stand for; on Linux that is always the simulated Mac, never the
// host. Thread affinity: main queue.
#pragma once

#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/SystemControls.h"

namespace qvt {

class SystemActionProvider {
public:
    static constexpr const char* kSessionToolPath =
        "/System/Library/CoreServices/Menu Extras/User.menu/Contents/Resources/CGSession";

    SystemActionProvider(PowerManagement& power, Processes& processes, LogSink& log);

    // True when the sleep request was accepted.
    bool sleep();
    // True when the lock tool was started.
    bool lockScreen();

private:
    PowerManagement& power_;
    Processes& processes_;
    Logger logger_;
};

}  // namespace qvt
