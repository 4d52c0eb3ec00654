// The trackpad frame path: a contact frame from the framework's thread through the pending buffer
// and the drain to the recogniser, one frame at a time as a trackpad sends them (100 Hz), a
// three-finger tap every twenty frames.
#include <benchmark/benchmark.h>

#include "platform/sim/SimMac.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"

namespace {

void BM_TrackpadFramePath(benchmark::State& state) {
    qvt::sim::SimMac mac;
    mac.privacy.grant(qvt::sim::PrivacyService::listenEvent);
    mac.privacy.grant(qvt::sim::PrivacyService::postEvent);
    auto manager = qvt::TrackpadMiddleClickManager::create(
        {mac.runtime, mac.log, mac.system.multitouch, mac.system.pointer, mac.windowServer});
    qvt::TrackpadMiddleClickSettings settings;
    settings.enabled = true;
    manager->applySettings(settings);
    mac.runtime.runUntilIdle();
    std::vector<qvt::sim::SimTouch> fingers{{1, 0.40f, 0.50f}, {2, 0.45f, 0.53f}, {3, 0.50f, 0.50f}};
    std::vector<qvt::sim::SimTouch> lifted;
    double timestamp = 1000.0;
    std::int64_t frame = 0;
    for (auto _ : state) {
        timestamp += 0.01;
        bool lift = ++frame % 20 == 0;
        mac.system.multitouch.touch(timestamp, lift ? lifted : fingers);
        mac.runtime.runUntilIdle();
    }
    state.SetItemsProcessed(frame);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrackpadFramePath)->Unit(benchmark::kMicrosecond);

}  // namespace
