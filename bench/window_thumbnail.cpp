// The cost of one window thumbnail: the simulated Mac draws a 1920 x 1080 window (as a capture
// hands over its pixels), the picture is trimmed, scaled into the popup's 640 x 400 pixels and
// encoded as PNG; each step alone, and the whole round through the thumbnail service (request,
// capture on the queue, update on the main queue) in virtual time.
#include <benchmark/benchmark.h>

#include "platform/sim/SimMac.h"
#include "taskbar/thumbnails/ThumbnailImage.h"
#include "taskbar/thumbnails/WindowThumbnailService.h"

namespace {

using namespace qvt;

struct Desktop {
    Desktop() {
        mac.privacy.grant(sim::PrivacyService::screenCapture);
        (void)mac.workspace.installApp({.name = "Editor", .bundleIdentifier = "com.example.editor"});
        auto app = mac.workspace.launchApp("com.example.editor");
        window = mac.desktop.openWindow(
            app->processIdentifier, {.title = "A document of some length", .frame = {{0, 0}, {1920, 1080}}});
    }
    CapturedImage capture() { return std::move(mac.screenCapture.drawWindow(window).value()); }

    sim::SimMac mac;
    std::uint32_t window = 0;
};

void BM_CaptureTrimScaleEncode(benchmark::State& state) {
    Desktop desktop;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CapturedImage image = desktop.capture();
        if (auto trimmed = trimTransparentBorders(image)) image = std::move(*trimmed);
        image = scaledToFit(std::move(image), 640, 400);
        auto png = pngData(image);
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    state.counters["pngBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CaptureTrimScaleEncode)->Unit(benchmark::kMillisecond);

void BM_Capture(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) benchmark::DoNotOptimize(desktop.capture());
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

void BM_Trim(benchmark::State& state) {
    Desktop desktop;
    const CapturedImage image = desktop.capture();
    for (auto _ : state) benchmark::DoNotOptimize(trimTransparentBorders(image));
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

void BM_Scale(benchmark::State& state) {
    Desktop desktop;
    const CapturedImage image = desktop.capture();
    for (auto _ : state) {
        state.PauseTiming();
        CapturedImage copy = image;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scaledToFit(std::move(copy), 640, 400));
    }
}
BENCHMARK(BM_Scale)->Unit(benchmark::kMillisecond);

void BM_EncodePNG(benchmark::State& state) {
    Desktop desktop;
    const CapturedImage image = scaledToFit(desktop.capture(), 640, 400);
    for (auto _ : state) benchmark::DoNotOptimize(pngData(image));
}
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);

void BM_ServiceRoundTrip(benchmark::State& state) {
    Desktop desktop;
    auto service =
        WindowThumbnailService::create({desktop.mac.runtime, desktop.mac.log, desktop.mac.screenCapture});
    int updates = 0;
    service->setOnThumbnailUpdated([&](const std::string&, std::int64_t, const std::string&) { ++updates; });
    for (auto _ : state) {
        service->requestThumbnails({desktop.window}, 320, 200, 2);
        desktop.mac.runtime.runUntilIdle();
        state.PauseTiming();
        // Past the reuse window, so every round captures again.
        desktop.mac.runtime.advance(3);
        state.ResumeTiming();
    }
    state.counters["updates"] = updates;
}
BENCHMARK(BM_ServiceRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
