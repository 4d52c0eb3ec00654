// How long a panel's web view takes from being made to its ready callback: a real WebKitGTK view
// loading the stand-in web application from the built bundle. Needs a display; run it under
// tests/gui/with-xvfb. The median of the repetitions is the figure to quote.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/webview/WebViewHost.h"
#include "platform/linux/HostWebViewFactory.h"
#include "platform/sim/SimMac.h"

namespace {

using namespace qvt;

// Runs the default GLib main context on the calling thread, so the callbacks it dispatches can
// change the referenced condition. A false result means the deadline passed first.
bool runUntil(const bool& condition, double seconds) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    // The blocking iteration below sleeps until a source is ready. This 5 ms tick wakes it so that
    // the deadline is checked even when nothing else happens.
    const guint wakeUp = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!condition && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    // The tick's callback returns G_SOURCE_CONTINUE, so it would keep firing after this call
    // unless removed here.
    g_source_remove(wakeUp);
    return condition;
}

// Dispatches whatever is ready without blocking and stops at the first pass that finds nothing.
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void panelCreationToReady(benchmark::State& state, WindowCase windowCase) {
    auto factory = host::HostWebViewFactory::create();
    if (!factory.ok()) {
        state.SkipWithError("no display (run under tests/gui/with-xvfb)");
        return;
    }
    sim::SimMac mac;
    WindowRegistry registry;
    BundleInfo bundle = mac.bundles.mainBundle();
    bundle.resourcePath = std::string(QVT_BUNDLE_DIR) + "/Contents/Resources";
    mac.bundles.setMainBundle(bundle);
    auto bridge = std::make_shared<WebUIBridge>(
        [](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
            return BridgeResponse::success(request.id, JSONValue::Object{});
        },
        mac.log);
    auto host = WebViewHost::create(**factory, mac.runtime, mac.log, mac.bundles, mac.bundleFiles, registry);

    for (auto _ : state) {
        // The callback writes to this local by reference; being declared before the view, it
        // outlives it, on the timeout return too.
        bool ready = false;
        auto view = host->makeWebView(windowCase, bridge,
                                      [&ready](const std::shared_ptr<WebView>&) { ready = true; });
        if (!runUntil(ready, 60)) {
            state.SkipWithError("no ready callback within 60 s");
            return;
        }
        // Releasing the view and running the work left pending stay out of the measured time.
        state.PauseTiming();
        view.reset();
        drain();
        state.ResumeTiming();
    }
}

// Each repetition times a single creation, so the aggregates cover 15 samples. Wall time counts
// the waiting in the main loop, which this process's CPU time would miss.
BENCHMARK_CAPTURE(panelCreationToReady, taskbar, WindowCase::taskbar)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(panelCreationToReady, start, WindowCase::start)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
