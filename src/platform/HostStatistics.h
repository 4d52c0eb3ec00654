// HostStatistics and PowerSources: what the machine itself reports about its load, memory, storage,
// network traffic, names and battery.
//
//   if (auto ticks = host.cpuLoadTicks()) usage = delta(*ticks, previous);
//   for (const auto& source : power.powerSources()) if (source.find("Type") ...) ...
//
// Readings are raw counters and descriptions; the arithmetic that turns them into percentages and
// rates belongs to the caller. Every reading may be missing: an error or an empty answer, never a
// throw. Adapters: the simulated Mac (values the test or scenario sets) and the host, which reads
// /proc, statvfs and /sys/class/power_supply. Thread affinity: any thread; each call is quick
// (no child process, no network).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

// Cumulative processor ticks since boot, summed over every processor.
struct CPULoadTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    bool operator==(const CPULoadTicks&) const = default;
};

// Page counts of the virtual-memory statistics that count as memory in use.
struct VMPageCounts {
    std::uint64_t active = 0;
    std::uint64_t inactive = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressor = 0;
};

struct VolumeCapacities {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> availableForImportantUsage;
    std::optional<std::int64_t> available;
};

// The byte counters of one network interface with link statistics.
struct InterfaceCounters {
    std::string name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const InterfaceCounters&) const = default;
};

struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

class HostStatistics {
public:
    virtual ~HostStatistics() = default;

    // host_statistics(HOST_CPU_LOAD_INFO). Error: the status as "cpu_stats_unavailable".
    virtual Result<CPULoadTicks> cpuLoadTicks() = 0;
    virtual Result<std::uint64_t> pageSize() = 0;
    virtual Result<VMPageCounts> vmPageCounts() = 0;
    // Physical memory in bytes; 0 when unknown.
    virtual std::uint64_t physicalMemory() = 0;
    // The "PerformanceStatistics" dictionary of each graphics accelerator service. Error when the
    // services cannot be matched.
    virtual Result<std::vector<PlistValue::Dictionary>> acceleratorStatistics() = 0;
    // The name of the system's default Metal device, when there is one.
    virtual std::optional<std::string> defaultGraphicsDeviceName() = 0;
    // The host's localized name, untrimmed, when it has one.
    virtual std::optional<std::string> hostLocalizedName() = 0;
    // A sysctl string ("machdep.cpu.brand_string", "hw.model"), untrimmed; nothing when missing.
    virtual std::optional<std::string> sysctlString(const std::string& name) = 0;
    virtual OperatingSystemVersion operatingSystemVersion() = 0;
    // The capacities of the start-up volume "/". Error: the reason the resource values failed.
    virtual Result<VolumeCapacities> startupVolumeCapacities() = 0;
    // The interfaces with link statistics, loopback included (the caller leaves it out). Error when
    // the interface list cannot be read.
    virtual Result<std::vector<InterfaceCounters>> interfaceCounters() = 0;
};

class PowerSources {
public:
    virtual ~PowerSources() = default;

    // The description of each power source in the system's order (IOPSGetPowerSourceDescription):
    // "Type", "Current Capacity", "Max Capacity", "Is Charging", "Time to Full Charge",
    // "Time to Empty". Empty when the machine has none or they cannot be read.
    virtual std::vector<PlistValue::Dictionary> powerSources() = 0;
};

}  // namespace qvt
