// ProcHostStatistics: this machine's load, memory, storage, network counters and battery, read from
// /proc, statvfs and /sys/class/power_supply.
//
//   host::ProcHostStatistics host;
//   auto ticks = host.cpuLoadTicks();            // the "cpu" line of /proc/stat
//
// What Linux has no counterpart for (graphics statistics, Metal, sysctl names) is answered as
// missing. Memory in use is MemTotal − MemAvailable, reported as active pages; the processor's name
// and the physical memory are read once and kept. The parsers are public so tests can feed them
// fixture text. Thread affinity: any thread; reads are short.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HostStatistics.h"

namespace qvt::host {

class ProcHostStatistics final : public HostStatistics, public PowerSources {
public:
    // `procRoot` and `powerSupplyRoot` are "/proc" and "/sys/class/power_supply" outside tests.
    explicit ProcHostStatistics(std::string procRoot = "/proc",
                                std::string powerSupplyRoot = "/sys/class/power_supply",
                                std::string volumePath = "/");

    Result<CPULoadTicks> cpuLoadTicks() override;
    Result<std::uint64_t> pageSize() override;
    Result<VMPageCounts> vmPageCounts() override;
    std::uint64_t physicalMemory() override;
    Result<std::vector<PlistValue::Dictionary>> acceleratorStatistics() override;
    std::optional<std::string> defaultGraphicsDeviceName() override { return std::nullopt; }
    std::optional<std::string> hostLocalizedName() override;
    std::optional<std::string> sysctlString(const std::string& name) override;
    OperatingSystemVersion operatingSystemVersion() override;
    Result<VolumeCapacities> startupVolumeCapacities() override;
    Result<std::vector<InterfaceCounters>> interfaceCounters() override;
    std::vector<PlistValue::Dictionary> powerSources() override;

    static Result<CPULoadTicks> parseProcStat(std::string_view text);
    // MemTotal and MemAvailable in bytes.
    static Result<std::pair<std::uint64_t, std::uint64_t>> parseMeminfo(std::string_view text);
    static Result<std::vector<InterfaceCounters>> parseNetDev(std::string_view text);

private:
    std::string procRoot_;
    std::string powerSupplyRoot_;
    std::string volumePath_;
    std::once_flag processorNameOnce_;
    std::optional<std::string> processorName_;
    std::once_flag physicalMemoryOnce_;
    std::uint64_t physicalMemory_ = 0;
};

}  // namespace qvt::host
