// The cost of the overlap guard's 5 s scan over the simulated Mac with 50 windows spread over
// applications of five windows each, every one standing still and none reaching into the taskbar's
// band (the common case: everything is read, nothing is written). One iteration is one timer
// firing: the tick on the main queue and the scan on the guard's queue.
#include <benchmark/benchmark.h>

#include <string>

#include "SimDesktopFixture.h"
#include "platform/sim/SimMac.h"
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"

namespace {

using namespace qvt;

void BM_OverlapGuardScan(benchmark::State& state) {
    sim::SimMac mac;
    bench::populateDesktop(mac, static_cast<int>(state.range(0)), {.steps = 20, .top = 40, .height = 500});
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
