// The bridge per message: a script message in, the handler, the delivery script out, with a
// durability gate as the shell sets one, at rest (nothing waits to be written, so every answer goes
// at once). Also the broadcast of the taskbar's window list to three web views.
#include <benchmark/benchmark.h>

#include <memory>

#include "TaskbarPayload.h"
#include "foundation/bridge/WebUIBridge.h"
#include "platform/Log.h"
#include "platform/sim/SimWebView.h"

namespace {

using namespace qvt;

class NullLog final : public LogSink {
public:
    void write(LogLevel, std::string_view, std::string_view, std::string_view) override {}
};

// A web view that keeps only the size of what it was asked to run, so memory stays flat.
class CountingWebView final : public sim::SimWebView {
public:
    void evaluateJavaScript(const std::string& script) override { bytes += script.size(); }
    std::size_t bytes = 0;
};

void BridgeRoundTrip(benchmark::State& state, ScriptMessage::BodyKind kind, bool answerWithTaskbar) {
    NullLog log;
    const JSONValue::Object taskbar = bench::taskbarItemsPayload();
    WebUIBridge bridge(
        [&](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
            if (answerWithTaskbar) return BridgeResponse::success(request.id, taskbar);
            return BridgeResponse::success(request.id, JSONValue::Object{{"state", "opened"}});
        },
        log);
    bridge.setDurabilityGate([](std::function<void(Result<void>)>) { return false; });
    auto view = std::make_shared<CountingWebView>();
    const ScriptMessage message{"qvtBridge", kind, bench::smallRequestText(), view};
    for (auto _ : state) bridge.didReceiveScriptMessage(message);
    if (view->bytes == 0) state.SkipWithError("nothing delivered");
    state.SetBytesProcessed(std::int64_t(view->bytes));
}

void BridgeBroadcastTaskbar(benchmark::State& state) {
    NullLog log;
    WebUIBridge bridge(
        [](const BridgeRequest& r, const std::shared_ptr<WebView>&) { return BridgeResponse::success(r.id); },
        log);
    std::vector<std::shared_ptr<CountingWebView>> views;
    for (int i = 0; i < 3; ++i) {
        views.push_back(std::make_shared<CountingWebView>());
        bridge.addWebView(views.back());
    }
    const JSONValue::Object taskbar = bench::taskbarItemsPayload();
    for (auto _ : state) bridge.broadcastEvent("taskbar.itemsChanged", taskbar);
    std::size_t bytes = 0;
    for (const auto& view : views) bytes += view->bytes;
    state.SetBytesProcessed(std::int64_t(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(BridgeRoundTrip, string_body_small_answer, ScriptMessage::BodyKind::string, false);
BENCHMARK_CAPTURE(BridgeRoundTrip, dictionary_body_small_answer, ScriptMessage::BodyKind::dictionary, false);
BENCHMARK_CAPTURE(BridgeRoundTrip, string_body_taskbar_answer, ScriptMessage::BodyKind::string, true);
BENCHMARK(BridgeBroadcastTaskbar);
