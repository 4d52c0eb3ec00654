// What the host runtime and preference files cost: handing work to a serial queue and waiting for
// it, a worker's hand-off to the main queue run by the GLib main context, and making a small
// preference domain durable (an fsync'd atomic replace).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/linux/HostRuntime.h"
#include "platform/linux/PlistFilePreferences.h"
#include "platform/sim/SimLog.h"

namespace {

using namespace qvt;

// The closing sync on a serial queue returns only after the tasks queued before it have run, so
// each round times the whole batch, not just the enqueueing.
void serialQueueAsyncThenSync(benchmark::State& state) {
    host::HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.bench", QualityOfService::userInitiated);
    const int batch = static_cast<int>(state.range(0));
    // Needs no atomic: the queue runs its tasks one at a time, and this thread reads the value
    // only after the last sync.
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) queue->async([&counter] { ++counter; });
        queue->sync([] {});
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * batch);
}
// Wall-clock time, because the tasks may run on another thread, whose work this thread's CPU time
// would miss.
BENCHMARK(serialQueueAsyncThenSync)->Arg(1)->Arg(1000)->UseRealTime();

void workerToMainHandOff(benchmark::State& state) {
    host::HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("com.quorvantile.macos.bench", QualityOfService::userInitiated);
    for (auto _ : state) {
        // Captured by reference in both closures; the wait below keeps it alive until the inner
        // one has set it.
        std::atomic<bool> delivered{false};
        queue->async([&] { runtime.mainQueue().async([&] { delivered = true; }); });
        while (!delivered.load()) g_main_context_iteration(nullptr, TRUE);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(workerToMainHandOff)->UseRealTime();

void preferencesSynchronize(benchmark::State& state) {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/qvt-bench-prefs-XXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    sim::SimLog log;
    {
        // The inner scope destroys prefs before its folder is removed.
        host::PlistFilePreferences prefs(folder.string(), log, {std::nullopt});
        PlistValue::Data settings(static_cast<std::size_t>(state.range(0)), 0x5A);
        // Rises every round, so the domain differs from what was last saved although the settings
        // bytes stay the same.
        std::int64_t version = 0;
        for (auto _ : state) {
            bool isSaved =
                prefs.setValue(kStandardDefaultsDomain, "version", ++version) &&
                prefs.setValue(kStandardDefaultsDomain, "quorvantile.settings", PlistValue::data(settings)) &&
                prefs.synchronize(kStandardDefaultsDomain);
            if (!isSaved) state.SkipWithError("saving failed");
        }
        // Counts the settings bytes alone, 4,096 a round.
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(preferencesSynchronize)->Arg(4 * 1024)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
