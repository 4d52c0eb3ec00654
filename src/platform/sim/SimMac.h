// SimMac: the simulated Mac, one coherent model behind every port, driven by tests in virtual time.
//
//   sim::SimMac mac;
//   SettingsStore store(mac.preferences, mac.bundles, mac.log);
//   mac.runtime.advance(0.75);
//
// Each port's simulated adapter is a public member so tests reach its controls directly.
// `platform()` bundles them for code that takes the whole set. The system tools of the simulated
// machine act on it: "/usr/bin/killall Dock" restarts `dock`.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimWebViews.h"

namespace qvt::sim {

class SimMac {
public:
    SimMac();
    SimMac(const SimMac&) = delete;
    SimMac& operator=(const SimMac&) = delete;

    Platform platform() { return Platform{runtime, log, preferences, bundles, webViews, processes}; }

    SimRuntime runtime;
    CapturingLog log;
    MemoryPreferences preferences;
    SimBundles bundles;
    SimWebViews webViews;
    SimProcesses processes;
    SimDock dock{preferences};

private:
    void installSystemTools();
};

}  // namespace qvt::sim
