// SimClockPump: lets the simulated Mac's clock follow this machine's, so its timers fire in real
// time while the shell runs.
//
//   sim::SimMac mac;
//   SimClockPump pump(hostRuntime, mac.runtime);   // advances mac.runtime every 50 ms
//
// The simulated runtime runs its work only when advanced; in the running shell nothing else
// advances it. The pump does, on the host's main queue, by the monotonic time that has passed, so
// simulated work runs on the main thread like the rest of the shell's main-queue work. Destroying
// the pump stops it. Thread affinity: main queue only.
#pragma once

#include <memory>

#include "platform/Runtime.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {

class SimClockPump {
public:
    static constexpr double kInterval = 0.05;

    SimClockPump(Runtime& host, sim::SimRuntime& simulated)
        : host_(host), simulated_(simulated), last_(host.monotonicNow()) {
        timer_ = host_.scheduleRepeating(host_.mainQueue(), kInterval, kInterval / 5, [this] { pump(); });
    }

private:
    void pump() {
        double now = host_.monotonicNow();
        simulated_.advance(now - last_);
        last_ = now;
    }

    Runtime& host_;
    sim::SimRuntime& simulated_;
    double last_;
    std::unique_ptr<RepeatingTimer> timer_;
};

}  // namespace qvt
