// Cost of answering bridge requests through the dispatcher: the table lookup alone, and whole
// requests from a web view's script message to the delivered response script.
#include <benchmark/benchmark.h>

#include "app/AppDelegate.h"
#include "app/BridgeMethodTable.h"
#include "app/entry/AppComposition.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

void BM_TableLookup(benchmark::State& state) {
    const BridgeMethodTable table;
    const auto rows = table.rows();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(rows[i].name));
        i = (i + 1) % rows.size();
    }
}
BENCHMARK(BM_TableLookup);

void BM_TableLookupUnknown(benchmark::State& state) {
    const BridgeMethodTable table;
    for (auto _ : state) benchmark::DoNotOptimize(table.find("notifications.clearAll"));
}
BENCHMARK(BM_TableLookupUnknown);

// A launched shell with the real window coordinator over the simulated Mac.
void request(benchmark::State& state, const char* body) {
    sim::SimMac mac;
    auto app = AppComposition::create({.platform = mac.platform()});
    app->delegate().applicationDidFinishLaunching();
    auto view = std::make_shared<sim::SimWebView>();
    app->bridge()->addWebView(view);
    for (auto _ : state) {
        app->bridge()->didReceiveScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string, body, view});
        view->evaluatedScripts.clear();
    }
}

void BM_SettingsSnapshotRequest(benchmark::State& state) {
    request(state, R"({"id":"1","type":"settings.snapshot"})");
}
BENCHMARK(BM_SettingsSnapshotRequest);

void BM_LastRowRequest(benchmark::State& state) {
    request(state, R"({"id":"1","type":"notifications.clear"})");
}
BENCHMARK(BM_LastRowRequest);

void BM_SettingsUpdateRequest(benchmark::State& state) {
    request(state,
            R"({"id":"1","type":"settings.update","payload":{"path":"calendar.showSeconds","value":true}})");
}
BENCHMARK(BM_SettingsUpdateRequest);

}  // namespace
}  // namespace qvt
