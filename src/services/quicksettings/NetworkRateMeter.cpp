/*
 * Turns successive readings of per-interface byte counters into one receive and one send rate, by
 * summing how far each interface grew since the previous call and dividing by the time between the
 * calls.
 */
#include "services/quicksettings/NetworkRateMeter.h"

#include <cstdint>
#include <utility>

#include "services/quicksettings/QuickSettingsRules.h"

namespace qvt {

std::optional<NetworkRateMeter::Rates> NetworkRateMeter::sample(
    const std::vector<InterfaceCounters>& counters, double monotonicSeconds) {
    std::map<std::string, InterfaceCounters> current;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    for (const auto& interface : counters) {
        if (interface.name == "lo0" || interface.name == "lo") continue;
        current[interface.name] = interface;
        auto before = previous_.find(interface.name);
        if (before == previous_.end()) continue;
        received += forwardDelta(before->second.bytesIn, interface.bytesIn);
        sent += forwardDelta(before->second.bytesOut, interface.bytesOut);
    }
    std::optional<double> since = previousTime_;
    // The baseline moves on even when no rate comes out, and replacing the whole map forgets
    // interfaces that are gone.
    previous_ = std::move(current);
    previousTime_ = monotonicSeconds;
    if (!since) return std::nullopt;
    double elapsed = monotonicSeconds - *since;
    if (elapsed <= 0) return std::nullopt;
    // 3000 bytes received over 2 seconds give 1500.
    return Rates{static_cast<double>(received) / elapsed, static_cast<double>(sent) / elapsed};
}

}  // namespace qvt
