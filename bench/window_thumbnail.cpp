// The cost of one window thumbnail from a window with real content: a 1920 x 1080 document window
// (title bar, toolbar, a page of text in two sizes and a photograph with sensor noise, rounded
// transparent corners as a capture without the shadow has) is handed over as a capture hands over
// its pixels, trimmed, scaled into the popup's 640 x 400 pixels and encoded as PNG; each step
// alone on that picture; the simulated Mac's own drawing of a window; and the whole round through
// the thumbnail service (request, capture on the queue, update on the main queue) in virtual time,
// whose simulated capture is the flat picture the simulated Mac draws.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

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

// A photograph's worth of pixels: smooth shading under noise that no compressor can predict.
void paintPhotograph(CapturedImage& image, int left, int top, int right, int bottom) {
    std::uint32_t state = 2463534242u;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = static_cast<int>(state % 17) - 8;
            auto channel = [&](int base) {
                return static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255));
            };
            std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            pixel[0] = channel(90 + (y - top) * 120 / (bottom - top));
            pixel[1] = channel(140 + (x - left) * 80 / (right - left) - (y - top) * 60 / (bottom - top));
            pixel[2] = channel(200 - (x - left) * 90 / (right - left));
            pixel[3] = 255;
        }
    }
}

// The simulated Mac's window (title bar, transparent corners) with a document's content under it.
CapturedImage documentWindow() {
    Desktop desktop;
    CapturedImage image = desktop.capture();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        image.rgba.data(), CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
    cairo_t* cr = cairo_create(surface);
    const double width = image.width;
    const double height = image.height;
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.95);
    cairo_rectangle(cr, 0, 28, width, 44);
    cairo_fill(cr);
    for (int icon = 0; icon < 14; ++icon) {
        cairo_set_source_rgb(cr, 0.2 + icon % 3 * 0.25, 0.35 + icon % 4 * 0.12, 0.7 - icon % 5 * 0.1);
        cairo_arc(cr, 40 + icon * 44, 50, 13, 0, 6.2832);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 24, 84, width * 0.6, height - 120);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.15);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 26);
    cairo_move_to(cr, 56, 130);
    cairo_show_text(cr, "Quarterly report: what changed and why");
    cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 15);
    const std::string words =
        "The figures below cover the third quarter, measured against the same weeks of last year. "
        "Sales grew in every region but one, where a late delivery moved orders into October. ";
    for (int line = 0; line < 40; ++line) {
        cairo_move_to(cr, 56, 170 + line * 22);
        cairo_show_text(cr, words.substr(static_cast<std::size_t>(line * 7) % 60, 120).c_str());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    paintPhotograph(image, static_cast<int>(width * 0.62) + 24, 100, image.width - 30, image.height - 60);
    return image;
}

const CapturedImage& realContent() {
    static const CapturedImage picture = documentWindow();
    return picture;
}

void BM_CaptureTrimScaleEncode(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A capture hands over a new buffer of the window's pixels.
        CapturedImage image = realContent();
        if (auto trimmed = trimTransparentBorders(image)) image = std::move(*trimmed);
        image = scaledToFit(std::move(image), 640, 400);
        auto png = pngData(image);
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    state.counters["pngBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CaptureTrimScaleEncode)->Unit(benchmark::kMillisecond);

// The simulated Mac drawing its flat window picture; a real capture's cost is the window server's.
void BM_Capture(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) benchmark::DoNotOptimize(desktop.capture());
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

void BM_Trim(benchmark::State& state) {
    const CapturedImage& image = realContent();
    for (auto _ : state) benchmark::DoNotOptimize(trimTransparentBorders(image));
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);

void BM_Scale(benchmark::State& state) {
    const CapturedImage& image = realContent();
    for (auto _ : state) {
        state.PauseTiming();
        CapturedImage copy = image;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scaledToFit(std::move(copy), 640, 400));
    }
}
BENCHMARK(BM_Scale)->Unit(benchmark::kMillisecond);

void BM_EncodePNG(benchmark::State& state) {
    const CapturedImage image = scaledToFit(CapturedImage(realContent()), 640, 400);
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
