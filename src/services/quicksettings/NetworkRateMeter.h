// NetworkRateMeter: the receive and send rates the quick settings show, from the network
// interfaces' byte counters.
//
//   NetworkRateMeter meter;
//   if (auto rates = meter.sample(statistics.interfaceCounters(), runtime.monotonicSeconds())) ...
//
// Thread affinity: none; the provider calls it on the main queue.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostStatistics.h"

namespace qvt {

// Receive and send rates from per-interface counters. Rates are taken per interface, so an
// interface that appears contributes nothing until its second sample, one that disappears takes
// nothing from the others, and a counter that went backwards (a wrap or a reset) contributes 0.
class NetworkRateMeter {
public:
    struct Rates {
        double downloadBps = 0;
        double uploadBps = 0;
    };
    // Records the sample taken at `monotonicSeconds`; rates once a previous sample exists and time
    // has passed. The loopback interface ("lo0", "lo") is left out.
    std::optional<Rates> sample(const std::vector<InterfaceCounters>& counters, double monotonicSeconds);

private:
    std::map<std::string, InterfaceCounters> previous_;
    std::optional<double> previousTime_;
};

}  // namespace qvt
