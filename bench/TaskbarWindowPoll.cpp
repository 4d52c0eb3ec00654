// The cost of one window-list poll: the build on the poll queue (workspace, window server, the
// Accessibility cross-check of applications with several windows, displays) and the comparison
// with the last list on the main queue, over the simulated Mac with 50 to 2,000 windows spread over
// applications of five windows each. Nothing changes between polls, as on an idle desktop. The
// allocator keeps freed memory for reuse as the shell's does (host::keepFreedMemoryForReuse).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "SimDesktopFixture.h"
#include "foundation/icons/AppIconCache.h"
#include "platform/linux/AllocatorPolicy.h"
#include "platform/sim/SimMac.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace {

using namespace qvt;

long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_WindowPollAndDiff(benchmark::State& state) {
    host::keepFreedMemoryForReuse();
    sim::SimMac mac;
    bench::populateDesktop(mac, static_cast<int>(state.range(0)));
    auto icons = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    auto provider = TaskbarWindowProvider::create(
        {mac.runtime, mac.log, mac.workspace, mac.windowServer, mac.accessibility, mac.bundles, icons});
    int deliveries = 0;
    provider->start(0.75, [&](const TaskbarWindowSnapshot&) { ++deliveries; });
    mac.runtime.runUntilIdle();
    const long faultsBefore = minorPageFaults();
    for (auto _ : state) {
        provider->pollOnce([&](const TaskbarWindowSnapshot&) { ++deliveries; });
        mac.runtime.runUntilIdle();
    }
    // Memory handed back to the kernel between polls is faulted in again by the next one.
    state.counters["pageFaultsPerPoll"] =
        static_cast<double>(minorPageFaults() - faultsBefore) / static_cast<double>(state.iterations());
    state.counters["listed"] = static_cast<double>(provider->currentSnapshot()->windows.size());
    state.counters["deliveries"] = deliveries;
}
BENCHMARK(BM_WindowPollAndDiff)->Arg(50)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The simulated Mac's share of a poll: the same platform reads a build makes (running
// applications, displays, both window lists, each application's Accessibility windows with five
// attributes), without the list's own logic. A real Mac answers these calls at its own cost.
void BM_SimulatedPlatformReads(benchmark::State& state) {
    sim::SimMac mac;
    bench::populateDesktop(mac, static_cast<int>(state.range(0)));
    const char* attributes[] = {kAXSubrole, kAXWindowNumber, kAXTitle, kAXPosition, kAXSize};
    for (auto _ : state) {
        auto apps = mac.workspace.runningApplications();
        benchmark::DoNotOptimize(mac.windowServer.activeDisplayList());
        benchmark::DoNotOptimize(mac.windowServer.copyWindowInfo(kCGWindowListExcludeDesktopElements, 0));
        benchmark::DoNotOptimize(mac.windowServer.copyWindowInfo(17, 0));
        for (const auto& app : apps) {
            auto windows = axElements(mac.accessibility.copyAttributeValue(
                mac.accessibility.applicationElement(app.processIdentifier), kAXWindows));
            for (auto window : windows.value_or(std::vector<AXElement>{})) {
                for (auto* attribute : attributes)
                    benchmark::DoNotOptimize(mac.accessibility.copyAttributeValue(window, attribute));
            }
        }
    }
}
BENCHMARK(BM_SimulatedPlatformReads)->Arg(50)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
