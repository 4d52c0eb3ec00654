// This machine's statistics as /proc, statvfs and /sys report them, and the parsers on fixture text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/ProcHostStatistics.h"
#include "services/quicksettings/QuickSettingsRules.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

TEST(ProcHostStatistics, ReadingsOfThisMachineArePlausible) {
    host::ProcHostStatistics host;
    auto first = host.cpuLoadTicks();
    ASSERT_TRUE(first) << first.error().message;
    auto second = host.cpuLoadTicks();
    ASSERT_TRUE(second);
    // Usage comes from the difference between two readings. Taken this close together they may be
    // equal, so a missing result is accepted and only a present one is checked.
    if (auto usage = cpuUsage(*first, *second)) {
        EXPECT_GE(*usage, 0.0);
        EXPECT_LE(*usage, 100.0);  // load between 0 and 1 per processor, as a share of all of them
    }
    EXPECT_GT(first->idle + first->user + first->system, 0u);

    // Reads the first line of meminfo by hand, as a second opinion. The kernel's kB here are units
    // of 1024 bytes.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    meminfo >> key >> kib;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(host.physicalMemory(), kib * 1024);
    auto pages = host.vmPageCounts();
    ASSERT_TRUE(pages);
    auto page = host.pageSize();
    ASSERT_TRUE(page);
    EXPECT_GT(pages->active, 0u);
    EXPECT_LE(pages->active * *page, host.physicalMemory());

    auto volume = host.startupVolumeCapacities();
    ASSERT_TRUE(volume);
    EXPECT_GT(*volume->total, 0);
    EXPECT_LE(*volume->available, *volume->total);
    auto storage = storageUsage(*volume);
    ASSERT_TRUE(storage);
    EXPECT_LE(*storage, 100.0);

    auto interfaces = host.interfaceCounters();
    ASSERT_TRUE(interfaces);
    EXPECT_TRUE(
        std::any_of(interfaces->begin(), interfaces->end(), [](const auto& i) { return i.name == "lo"; }));
}

TEST(ProcHostStatistics, ParsersReadTheKernelsFormats) {
    // The fields are user, nice, system, idle, iowait, irq and softirq. System takes in both
    // interrupt times, 50 + 3 + 7 = 60, and idle takes in iowait, 800 + 20 = 820. The cpu0 line is
    // for one processor and must not be added.
    auto ticks = host::ProcHostStatistics::parseProcStat("cpu  100 5 50 800 20 3 7 0 0 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, (CPULoadTicks{.user = 100, .system = 60, .idle = 820, .nice = 5}));
    EXPECT_FALSE(host::ProcHostStatistics::parseProcStat("intr 1 2 3"));

    // The pair is total and available memory in bytes: 1000 * 1024 and 250 * 1024. MemFree is
    // passed over, and text without MemAvailable is a failure rather than a guess.
    auto memory =
        host::ProcHostStatistics::parseMeminfo("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable: 250 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->first, 1024000u);
    EXPECT_EQ(memory->second, 256000u);
    EXPECT_FALSE(host::ProcHostStatistics::parseMeminfo("MemTotal: 1000 kB\n"));

    // The two heading lines are skipped. Received bytes are the first number after the name and
    // sent bytes the ninth. The large count does not fit a signed 64-bit integer, so it shows that
    // parsing is unsigned throughout.
    auto counters = host::ProcHostStatistics::parseNetDev(
        "Inter-|   Receive                            |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n"
        "    lo: 4000 10 0 0 0 0 0 0 4000 10 0 0 0 0 0 0\n"
        "  eth0: 18446744073709551000 7 0 0 0 0 0 0 512 3 0 0 0 0 0 0\n");
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->size(), 2u);
    EXPECT_EQ((*counters)[1], (InterfaceCounters{"eth0", 18446744073709551000ULL, 512}));
}

TEST(ProcHostStatistics, ABatteryIsDescribedAsTheMacDescribesItsInternalBattery) {
    // A made-up folder takes the place of the kernel's, so the test gives the same result on
    // machines with and without a battery.
    fs::path root = fs::temp_directory_path() / ("qvt-power-" + std::to_string(::getpid()));
    fs::create_directories(root / "AC");
    fs::create_directories(root / "BAT0");
    // Ends each file with a newline, as the kernel's own files do, so the reader has to cope with
    // it.
    auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text << "\n"; };
    write(root / "AC/type", "Mains");
    write(root / "BAT0/type", "Battery");
    write(root / "BAT0/capacity", "64");
    write(root / "BAT0/status", "Discharging");
    write(root / "BAT0/energy_now", "30000000");
    write(root / "BAT0/power_now", "10000000");
    host::ProcHostStatistics host("/proc", root.string());
    BatteryReading battery = readBattery(host.powerSources());
    EXPECT_EQ(battery.percent, 64.0);
    EXPECT_EQ(battery.isCharging, false);
    // 30000000 of energy at a draw of 10000000 lasts 3 hours, which is 180 minutes.
    EXPECT_EQ(battery.timeRemainingMinutes, 180);

    // A folder that does not exist gives an empty list, not an error.
    host::ProcHostStatistics none("/proc", (root / "missing").string());
    EXPECT_TRUE(none.powerSources().empty()) << "a machine without a battery reports none, as a desktop Mac";
    fs::remove_all(root);
}

}  // namespace
}  // namespace qvt
