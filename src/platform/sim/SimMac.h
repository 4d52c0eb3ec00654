// SimMac: the simulated Mac, one coherent model behind every port, driven by tests in virtual time.
//
//   sim::SimMac mac;
//   SettingsStore store(mac.preferences, mac.bundles, mac.log);
//   mac.runtime.advance(0.75);
//
// Each port's simulated adapter is a public member so tests reach its controls directly.
// `platform()` bundles them for code that takes the whole set.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimWebViews.h"

namespace qvt::sim {

class SimMac {
public:
    SimMac() = default;
    SimMac(const SimMac&) = delete;
    SimMac& operator=(const SimMac&) = delete;

    Platform platform() { return Platform{runtime, log, preferences, bundles, webViews}; }

    SimRuntime runtime;
    CapturingLog log;
    MemoryPreferences preferences;
    SimBundles bundles;
    SimWebViews webViews;
};

}  // namespace qvt::sim
