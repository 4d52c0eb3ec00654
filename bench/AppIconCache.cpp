// The cost of an application icon: one render through the host's cairo adapter (decode, scale to
// 32 x 32, encode, base64), and the cache hit every bridge answer pays afterwards.
#include "foundation/icons/AppIconCache.h"

#include <benchmark/benchmark.h>

#include <string>

#include "foundation/encoding/Base64.h"
#include "platform/linux/CairoImages.h"
#include "platform/sim/SimMac.h"

namespace {

using qvt::AppIconCache;
using qvt::sim::SimBitmap;
using qvt::sim::SimImages;
using qvt::sim::SimMac;

// A square icon with a colour gradient, so the encoder has real work to do.
std::vector<std::uint8_t> gradientPNG(int size) {
    SimBitmap bitmap{size, size, {}};
    bitmap.rgba.reserve(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bitmap.rgba.insert(bitmap.rgba.end(), {static_cast<std::uint8_t>(x * 255 / size),
                                                   static_cast<std::uint8_t>(y * 255 / size), 128, 255});
        }
    }
    return SimImages::encodePNG(bitmap).value();
}

// Decode, draw at 32 x 32 and encode, as the render queue does for one bundle.
void BM_HostIconRender(benchmark::State& state) {
    SimMac mac;
    auto path = mac.files.root() + "/icon.png";
    if (!mac.files.writeFile(path, gradientPNG(static_cast<int>(state.range(0)))).ok()) {
        state.SkipWithError("could not write the icon");
        return;
    }
    qvt::host::CairoImages images;
    for (auto _ : state) {
        auto image = images.loadImage(path);
        auto png = images.drawPNG(**image, AppIconCache::iconSize);
        benchmark::DoNotOptimize(qvt::encodeBase64(*png));
    }
}
BENCHMARK(BM_HostIconRender)->Arg(128)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A whole miss: bundle and Info.plist lookup, the host render, storing and the main-queue report.
void BM_CacheMissRender(benchmark::State& state) {
    SimMac mac;
    qvt::host::CairoImages images;
    auto path = mac.workspace.installApp({.name = "Bench",
                                          .bundleIdentifier = "com.example.bench",
                                          .iconFile = "AppIcon",
                                          .resources = {{"AppIcon.icns", gradientPNG(512)}}});
    for (auto _ : state) {
        auto cache = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, images});
        cache->iconBase64(*path);
        mac.runtime.runUntilIdle();
        benchmark::DoNotOptimize(cache->iconBase64(*path));
    }
}
BENCHMARK(BM_CacheMissRender)->Unit(benchmark::kMicrosecond);

// What every later request for a rendered icon costs.
void BM_CacheHit(benchmark::State& state) {
    SimMac mac;
    auto path = mac.workspace.installApp({.name = "Bench",
                                          .bundleIdentifier = "com.example.bench",
                                          .iconFile = "AppIcon",
                                          .resources = {{"AppIcon.icns", gradientPNG(128)}}});
    auto cache = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    cache->iconBase64(*path);
    mac.runtime.runUntilIdle();
    for (auto _ : state) benchmark::DoNotOptimize(cache->iconBase64(*path));
}
BENCHMARK(BM_CacheHit);

}  // namespace
