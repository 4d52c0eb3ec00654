// The cost of the taskbar's native menu for a browser with 20 windows: building its entries,
// laying it out and describing its drawing, and painting that drawing with cairo into an image
// of the menu's size (the host's first frame, without the window system).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "app/ContextMenuRequestHandlers.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/linux/CairoDrawing.h"
#include "platform/sim/SimMac.h"
#include "support/NullAppEvents.h"

namespace {

using namespace qvt;

constexpr int kWindows = 20;
const char* const kBrowser = "com.google.Chrome";

struct MenuFixture {
    MenuFixture() {
        mac.workspace.launchProcess({.bundleIdentifier = kBrowser,
                                     .localizedName = "Chrome",
                                     .bundlePath = "/Applications/Google Chrome.app"});
        for (int i = 1; i <= kWindows; ++i) {
            snapshot.windows.push_back({.windowId = i,
                                        .bundleIdentifier = kBrowser,
                                        .path = "/Applications/Google Chrome.app",
                                        .title = "Tab " + std::to_string(i) + " - a page with a long title",
                                        .isMinimized = i % 5 == 0,
                                        .isActive = i == 3});
        }
        menus = ContextMenuRequestHandlers::create(
            {.runtime = mac.runtime,
             .workspace = mac.workspace,
             .settingsStore = settings,
             .events = events,
             .windowSnapshot = [this] { return std::optional(snapshot); }});
    }
    sim::SimMac mac;
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
    test::NullAppEvents events;
    TaskbarWindowSnapshot snapshot;
    std::shared_ptr<ContextMenuRequestHandlers> menus;
};

void BM_TaskbarMenuBuildAndDescribe(benchmark::State& state) {
    MenuFixture fixture;
    for (auto _ : state) {
        TaskbarContextMenuView view(fixture.menus->taskbarAppMenuEntries(kBrowser, std::nullopt, 7), nullptr,
                                    0);
        Drawing drawing = view.render(ColorScheme::light);
        benchmark::DoNotOptimize(drawing);
    }
}
BENCHMARK(BM_TaskbarMenuBuildAndDescribe)->Unit(benchmark::kMicrosecond);

void BM_TaskbarMenuToFirstFrame(benchmark::State& state) {
    MenuFixture fixture;
    for (auto _ : state) {
        TaskbarContextMenuView view(fixture.menus->taskbarAppMenuEntries(kBrowser, std::nullopt, 7), nullptr,
                                    0);
        Drawing drawing = view.render(ColorScheme::light);
        // Two pixels a point, as on a Retina screen.
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, int(drawing.size.width * 2), int(drawing.size.height * 2));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
        host::paintDrawing(cr, drawing);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_TaskbarMenuToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
