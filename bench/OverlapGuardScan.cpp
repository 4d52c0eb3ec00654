// The cost of the overlap guard's 5 s scan over the simulated Mac with 50 windows spread over
// applications of five windows each, every one standing still and none reaching into the taskbar's
// band (the common case: everything is read, nothing is written). One iteration is one timer
// firing: the tick on the main queue and the scan on the guard's queue.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/SimMac.h"
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"

namespace {

using namespace qvt;

void populate(sim::SimMac& mac, int windows) {
    mac.privacy.grant(sim::PrivacyService::accessibility);
    for (int i = 0; i < windows; ++i) {
        if (i % 5 == 0) {
            auto id = "com.example.app" + std::to_string(i / 5);
            (void)mac.workspace.installApp({.name = "App " + std::to_string(i / 5), .bundleIdentifier = id});
            (void)mac.workspace.launchApp(id);
        }
        int pid = mac.workspace.runningApplications().back().processIdentifier;
        double offset = (i % 20) * 12.0;
        mac.desktop.openWindow(pid, {.title = "Document " + std::to_string(i),
                                     .frame = {{80 + offset, 40 + offset}, {900, 500}},
                                     .minimized = i % 7 == 0});
    }
}

void BM_OverlapGuardScan(benchmark::State& state) {
    sim::SimMac mac;
    populate(mac, static_cast<int>(state.range(0)));
    auto guard = TaskbarWindowOverlapGuard::create(
        {mac.runtime, mac.log, mac.workspace, mac.accessibility, mac.screens, mac.windowServer},
        [](const Screen&) { return 48.0; });
    guard->start();
    mac.runtime.runUntilIdle();
    for (auto _ : state) {
        guard->tick();
        mac.runtime.runUntilIdle();
    }
}
BENCHMARK(BM_OverlapGuardScan)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
