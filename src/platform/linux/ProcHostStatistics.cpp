/*
 * Reports processor, memory, network, disk, battery and system details from files under the two
 * given roots and from a few system calls. For the processor, memory and network counters, a
 * method reads the whole file and hands it to a parse function that works on text alone, and an
 * unreadable file or unusable text becomes an error result. Physical memory and the processor name
 * are read once per object, each behind its own once flag, and then kept. The other measurements
 * are taken again on each call.
 */
#include "platform/linux/ProcHostStatistics.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvt::host {

namespace {

// One open, a few reads and a close: the files under /proc are small and made afresh on each read.
std::optional<std::string> readText(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    // Reads until the end because files under /proc usually report a size of 0. A read error also
    // ends the loop and leaves the text gathered so far; only a failed open gives nothing.
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

std::optional<std::string> firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

// Gives nothing for a missing or empty file, for text that does not start with a number, and for a
// number too large for stoll, which throws in the last two cases.
std::optional<std::int64_t> readInteger(const std::string& path) {
    auto line = firstLine(path);
    if (!line) return std::nullopt;
    try {
        return std::stoll(*line);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<PlistValue::Dictionary> batteryDescription(const std::filesystem::path& folder) {
    // A missing file compares unequal as well, so mains adapters and folders without a type are
    // both passed over.
    if (firstLine(folder / "type") != "Battery") return std::nullopt;
    auto capacity = readInteger(folder / "capacity");
    if (!capacity) return std::nullopt;
    // The kernel gives capacity as a percentage, so the maximum is a fixed 100.
    PlistValue::Dictionary description{{"Type", PlistValue("InternalBattery")},
                                       {"Current Capacity", PlistValue(*capacity)},
                                       {"Max Capacity", PlistValue(100)}};
    auto status = firstLine(folder / "status");
    bool charging = status == "Charging";
    // Without a status file the key is left out, but the battery still counts as not charging
    // below.
    if (status) description["Is Charging"] = PlistValue(charging);
    auto energy = readInteger(folder / "energy_now");
    auto full = readInteger(folder / "energy_full");
    auto power = readInteger(folder / "power_now");
    // Energy is in microwatt-hours and power in microwatts, so their quotient is hours, and times
    // 60 minutes: 30,000,000 µWh at 15,000,000 µW gives 120. Requiring positive power avoids a
    // division by zero. A battery without these files simply gets no time estimate.
    if (energy && power && *power > 0) {
        if (charging && full) {
            // Multiplying before dividing keeps fractions of an hour: 10 * 60 / 40 is 15, while 10
            // / 40 * 60 would be 0 in integers.
            description["Time to Full Charge"] =
                PlistValue(static_cast<std::int64_t>((*full - *energy) * 60 / *power));
        } else if (!charging) {
            description["Time to Empty"] = PlistValue(static_cast<std::int64_t>(*energy * 60 / *power));
        }
    }
    return description;
}

}  // namespace

ProcHostStatistics::ProcHostStatistics(std::string procRoot, std::string powerSupplyRoot,
                                       std::string volumePath)
    : procRoot_(std::move(procRoot)),
      powerSupplyRoot_(std::move(powerSupplyRoot)),
      volumePath_(std::move(volumePath)) {}

// Reads only the first line, the total over all processors; a label such as "cpu0" is refused.
// "cpu 100 5 50 800 20 3 2" gives user 100, nice 5, system 50 + 3 + 2 = 55 and idle 800 + 20 =
// 820. The ticks count up from boot, so a load figure needs the difference between two readings.
Result<CPULoadTicks> ProcHostStatistics::parseProcStat(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string label;
    CPULoadTicks ticks;
    std::uint64_t iowait = 0;
    std::uint64_t irq = 0;
    std::uint64_t softirq = 0;
    if (!(in >> label) || label != "cpu") return makeError("cpu_stats_unavailable", "no cpu line");
    if (!(in >> ticks.user >> ticks.nice >> ticks.system >> ticks.idle))
        return makeError("cpu_stats_unavailable", "short cpu line");
    // Waiting for input or output is idle time; interrupt service is system time.
    if (in >> iowait) ticks.idle += iowait;
    // These later columns are optional: if they are missing, the first four still make a valid
    // result.
    if (in >> irq >> softirq) ticks.system += irq + softirq;
    return ticks;
}

// Returns total and available memory, in that order, in bytes. The file counts in units of 1024
// bytes, so 16,384,000 kB becomes 16,777,216,000.
Result<std::pair<std::uint64_t, std::uint64_t>> ProcHostStatistics::parseMeminfo(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (!(fields >> key >> value)) continue;
        if (key == "MemTotal:") total = value * 1024;
        if (key == "MemAvailable:") available = value * 1024;
    }
    if (!total || !available) return makeError("vm_stats_unavailable", "MemTotal or MemAvailable missing");
    return std::pair{*total, *available};
}

Result<std::vector<InterfaceCounters>> ProcHostStatistics::parseNetDev(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line;
    std::vector<InterfaceCounters> counters;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        // The two heading lines have no colon, so this skips them.
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        // Splitting at the colon first matters because the first counter may follow it without a
        // space.
        std::istringstream fields(line.substr(colon + 1));
        InterfaceCounters entry{name, 0, 0};
        std::uint64_t skip = 0;
        if (!(fields >> entry.bytesIn)) continue;
        // Eight receive columns come first, with bytes leading, so seven are skipped to reach the
        // bytes sent. If one of them is missing the stream stays failed, and the next check drops
        // the line.
        for (int i = 0; i < 7; ++i) fields >> skip;
        if (!(fields >> entry.bytesOut)) continue;
        counters.push_back(std::move(entry));
    }
    if (counters.empty()) return makeError("getifaddrs_failed", "no interfaces");
    return counters;
}

Result<CPULoadTicks> ProcHostStatistics::cpuLoadTicks() {
    auto text = readText(procRoot_ + "/stat");
    if (!text) return makeError("cpu_stats_unavailable", "cannot read /proc/stat");
    return parseProcStat(*text);
}

Result<std::uint64_t> ProcHostStatistics::pageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return makeError("page_size_unavailable", "sysconf failed");
    return static_cast<std::uint64_t>(size);
}

// Expresses memory in use, total minus available, as active pages and sets no other count. With
// 8,000,000 kB total, 6,000,000 kB available and 4096-byte pages, that is 2,000,000 * 1024 / 4096
// = 500,000 pages.
Result<VMPageCounts> ProcHostStatistics::vmPageCounts() {
    auto text = readText(procRoot_ + "/meminfo");
    if (!text) return makeError("vm_stats_unavailable", "cannot read /proc/meminfo");
    auto memory = parseMeminfo(*text);
    QVT_TRY(memory);
    auto page = pageSize();
    QVT_TRY(page);
    return VMPageCounts{.active = (memory->first - memory->second) / *page};
}

std::uint64_t ProcHostStatistics::physicalMemory() {
    std::call_once(physicalMemoryOnce_, [this] {
        auto text = readText(procRoot_ + "/meminfo");
        auto memory = text ? parseMeminfo(*text)
                           : Result<std::pair<std::uint64_t, std::uint64_t>>(
                                 makeError("vm_stats_unavailable", "no meminfo"));
        // 0 stands for unknown, and it is kept like any other answer: the file is not tried again.
        physicalMemory_ = memory ? memory->first : 0;
    });
    return physicalMemory_;
}

Result<std::vector<PlistValue::Dictionary>> ProcHostStatistics::acceleratorStatistics() {
    // An empty list is a success, so callers see no accelerators and no error.
    return std::vector<PlistValue::Dictionary>{};
}

std::optional<std::string> ProcHostStatistics::hostLocalizedName() {
    char name[256] = {};
    // The last byte is held back and stays zero, since a name that is cut short may come without a
    // terminator.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return std::nullopt;
    return std::string(name);
}

// Reading /proc/cpuinfo makes the kernel ask every processor for its clock, so the name, which
// never changes, is read once.
std::optional<std::string> ProcHostStatistics::sysctlString(const std::string& name) {
    if (name != "machdep.cpu.brand_string") return std::nullopt;
    std::call_once(processorNameOnce_, [this] {
        std::ifstream in(procRoot_ + "/cpuinfo");
        std::string line;
        while (std::getline(in, line)) {
            // The line repeats for each processor; the first one with a colon is used. If there is
            // none, the name stays unset.
            if (line.rfind("model name", 0) != 0) continue;
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            processorName_ = line.substr(colon + 1);
            return;
        }
    });
    return processorName_;
}

OperatingSystemVersion ProcHostStatistics::operatingSystemVersion() {
    struct utsname names {};
    OperatingSystemVersion version;
    if (::uname(&names) == 0)
        std::sscanf(names.release, "%d.%d.%d", &version.major, &version.minor, &version.patch);
    return version;
}

Result<VolumeCapacities> ProcHostStatistics::startupVolumeCapacities() {
    struct statvfs info {};
    if (::statvfs(volumePath_.c_str(), &info) != 0) return makeError("storage_unavailable", "statvfs failed");
    // Block counts are in units of f_frsize, not f_bsize. The available figure uses f_bavail,
    // which leaves out blocks reserved for privileged users.
    auto bytes = [&info](fsblkcnt_t blocks) { return static_cast<std::int64_t>(blocks * info.f_frsize); };
    return VolumeCapacities{.total = bytes(info.f_blocks), .available = bytes(info.f_bavail)};
}

Result<std::vector<InterfaceCounters>> ProcHostStatistics::interfaceCounters() {
    auto text = readText(procRoot_ + "/net/dev");
    if (!text) return makeError("getifaddrs_failed", "cannot read /proc/net/dev");
    return parseNetDev(*text);
}

std::vector<PlistValue::Dictionary> ProcHostStatistics::powerSources() {
    std::vector<PlistValue::Dictionary> sources;
    std::error_code error;
    std::vector<std::filesystem::path> folders;
    // With the error code passed in, a missing folder yields no entries instead of throwing, so a
    // machine without one reports no sources.
    for (const auto& entry : std::filesystem::directory_iterator(powerSupplyRoot_, error))
        folders.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the batteries in the same order from call to
    // call.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        if (auto description = batteryDescription(folder)) sources.push_back(std::move(*description));
    }
    return sources;
}

}  // namespace qvt::host
