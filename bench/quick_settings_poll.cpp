// One quick-settings poll with every reading: this machine's load, memory, storage, network and
// battery from /proc, statvfs and /sys, everything else from the simulated Mac, as the shell does.
#include <benchmark/benchmark.h>

#include "app/entry/RoutingHostStatistics.h"
#include "platform/linux/ProcHostStatistics.h"
#include "platform/sim/SimMac.h"
#include "services/quicksettings/QuickSettingsProvider.h"

namespace {

void BM_QuickSettingsPoll(benchmark::State& state) {
    qvt::sim::SimMac mac;
    qvt::host::ProcHostStatistics machine;
    qvt::RoutingHostStatistics host(machine, mac.system.host);
    auto provider = qvt::QuickSettingsProvider::create(
        {mac.runtime, mac.log, host, machine, mac.system.controls(), mac.processes}, 2.0);
    provider->snapshot();
    mac.runtime.runUntilIdle();
    for (auto _ : state) {
        qvt::QuickSettingsSnapshot snapshot = provider->snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_QuickSettingsPoll)->Unit(benchmark::kMicrosecond);

}  // namespace
