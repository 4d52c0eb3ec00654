// RoutingHostStatistics: the statistics of this machine where it has them, the simulated Mac's for
// the rest.
//
//   RoutingHostStatistics host(procStatistics, mac.system.host);
//
// Processor load, memory, storage, network counters and the battery are this machine's; graphics,
// the names and the system version describe the Mac the shell stands in for, so they come from the
// simulated one. Thread affinity: as the two adapters.
#pragma once

#include "platform/HostStatistics.h"

namespace qvt {

class RoutingHostStatistics final : public HostStatistics {
public:
    RoutingHostStatistics(HostStatistics& machine, HostStatistics& simulated)
        : machine_(machine), simulated_(simulated) {}

    Result<CPULoadTicks> cpuLoadTicks() override { return machine_.cpuLoadTicks(); }
    Result<std::uint64_t> pageSize() override { return machine_.pageSize(); }
    Result<VMPageCounts> vmPageCounts() override { return machine_.vmPageCounts(); }
    std::uint64_t physicalMemory() override { return machine_.physicalMemory(); }
    Result<VolumeCapacities> startupVolumeCapacities() override { return machine_.startupVolumeCapacities(); }
    Result<std::vector<InterfaceCounters>> interfaceCounters() override {
        return machine_.interfaceCounters();
    }

    Result<std::vector<PlistValue::Dictionary>> acceleratorStatistics() override {
        return simulated_.acceleratorStatistics();
    }
    std::optional<std::string> defaultGraphicsDeviceName() override {
        return simulated_.defaultGraphicsDeviceName();
    }
    std::optional<std::string> hostLocalizedName() override { return simulated_.hostLocalizedName(); }
    std::optional<std::string> sysctlString(const std::string& name) override {
        return simulated_.sysctlString(name);
    }
    OperatingSystemVersion operatingSystemVersion() override { return simulated_.operatingSystemVersion(); }

private:
    HostStatistics& machine_;
    HostStatistics& simulated_;
};

}  // namespace qvt
