// The cost of the taskbar's native menu for a browser with 20 windows: building its entries,
// laying it out and describing its drawing, and painting that drawing with cairo into an image
// of the menu's size (the host's first frame, without the window system). The first frame is
// measured four times: as the menu shows again (the glass and the laid-out lines of an earlier
// show kept); as a menu of another size or look shows (its glass new, its lines laid out for an
// earlier menu); as a menu shows with neither kept (the memory of a glass let go is reused); and
// as the first menu of a new process, whose glass takes memory the process never had; and as a
// menu made ahead while the shell was idle, which is how an application's menu first opens. The
// glass is also measured on its own.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/ContextMenuRequestHandlers.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/linux/CairoBackdrops.h"
#include "platform/linux/CairoDrawing.h"
#include "platform/linux/CairoGlass.h"
#include "platform/linux/CairoTextLayouts.h"
#include "platform/sim/SimMac.h"
#include "support/SurfacePixels.h"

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
             .windowSnapshot = [this] { return std::optional(snapshot); }});
    }

    std::vector<TaskbarContextMenuEntry> entries() const {
        return menus->taskbarAppMenuEntries(kBrowser, std::nullopt, 7);
    }

    // The menu lists every window of the browser as a row of its own.
    bool listsEveryWindow() const {
        auto all = entries();
        auto rows = std::count_if(all.begin(), all.end(), [](const TaskbarContextMenuEntry& entry) {
            const auto* item = std::get_if<TaskbarContextMenuItem>(&entry);
            return item && item->id.starts_with("window-");
        });
        return rows == kWindows;
    }

    sim::SimMac mac;
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
    TaskbarWindowSnapshot snapshot;
    std::shared_ptr<ContextMenuRequestHandlers> menus;
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The menu's first frame: two pixels a point, as on a Retina screen.
SurfacePtr firstFrame(const MenuFixture& fixture, host::BackdropReuse reuse) {
    TaskbarContextMenuView view(fixture.entries(), nullptr, 0);
    Drawing drawing = view.render(ColorScheme::light);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(drawing.size.width * 2),
                                                  int(drawing.size.height * 2)),
                       &cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, 2, 2);
    host::paintDrawing(cr, drawing, reuse);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}


void forgetGlass() {
    host::CairoBackdrops::forThisThread().forgetAll();
}

void forgetKept() {
    host::CairoBackdrops::forThisThread().forgetAll();
    host::CairoTextLayouts::forThisThread().forgetAll();
}

void forgetKeptAndMemory() {
    forgetKept();
    host::CairoBackdrops::releaseSpareMemory();
}

void BM_TaskbarMenuBuildAndDescribe(benchmark::State& state) {
    MenuFixture fixture;
    if (!fixture.listsEveryWindow()) return state.SkipWithError("the menu does not list every window");
    for (auto _ : state) {
        TaskbarContextMenuView view(fixture.entries(), nullptr, 0);
        Drawing drawing = view.render(ColorScheme::light);
        benchmark::DoNotOptimize(drawing);
    }
}
BENCHMARK(BM_TaskbarMenuBuildAndDescribe)->Unit(benchmark::kMicrosecond);

void BM_TaskbarMenuToFirstFrame(benchmark::State& state) {
    MenuFixture fixture;
    if (!fixture.listsEveryWindow()) return state.SkipWithError("the menu does not list every window");
    for (auto _ : state) {
        SurfacePtr frame = firstFrame(fixture, host::BackdropReuse::keptPixels);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(frame.get()));
    }
    // The kept pixels give the very picture painted anew.
    SurfacePtr kept = firstFrame(fixture, host::BackdropReuse::keptPixels);
    SurfacePtr anew = firstFrame(fixture, host::BackdropReuse::paintedAnew);
    if (!test::samePixels(kept.get(), anew.get())) state.SkipWithError("the kept backdrop differs");
}
BENCHMARK(BM_TaskbarMenuToFirstFrame)->Unit(benchmark::kMicrosecond);

// The first frame of a menu, with what `forget` lets go of gone before each. Letting go is not
// timed: a new process, or a menu whose glass and lines are not kept, has nothing to let go of
// (unmapping the memory of the last glass was near a tenth of the time counted with it).
void firstFrameAfter(benchmark::State& state, void (*forget)()) {
    MenuFixture fixture;
    if (!fixture.listsEveryWindow()) return state.SkipWithError("the menu does not list every window");
    for (auto _ : state) {
        state.PauseTiming();
        forget();
        state.ResumeTiming();
        SurfacePtr frame = firstFrame(fixture, host::BackdropReuse::keptPixels);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(frame.get()));
    }
}

void BM_TaskbarMenuToFirstFrameNewGlass(benchmark::State& state) {
    firstFrameAfter(state, &forgetGlass);
}
BENCHMARK(BM_TaskbarMenuToFirstFrameNewGlass)->Unit(benchmark::kMicrosecond);

void BM_TaskbarMenuToFirstFrameNothingKept(benchmark::State& state) {
    firstFrameAfter(state, &forgetKept);
}
BENCHMARK(BM_TaskbarMenuToFirstFrameNothingKept)->Unit(benchmark::kMicrosecond);

void BM_TaskbarMenuToFirstFrameInANewProcess(benchmark::State& state) {
    firstFrameAfter(state, &forgetKeptAndMemory);
}
BENCHMARK(BM_TaskbarMenuToFirstFrameInANewProcess)->Unit(benchmark::kMicrosecond);

// The first frame of a menu made ahead, as the shell makes each application's menu while idle after
// its windows change: its glass painted and its lines laid out, nothing kept otherwise, not even
// memory of an earlier glass (as in a new process).
void BM_TaskbarMenuToFirstFrameMadeAhead(benchmark::State& state) {
    MenuFixture fixture;
    if (!fixture.listsEveryWindow()) return state.SkipWithError("the menu does not list every window");
    SurfacePtr standIn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), &cairo_surface_destroy);
    for (auto _ : state) {
        state.PauseTiming();
        forgetKeptAndMemory();
        cairo_t* cr = cairo_create(standIn.get());
        cairo_scale(cr, 2, 2);
        host::prepareDrawing(cr, TaskbarContextMenuView(fixture.entries(), nullptr, 0).render(ColorScheme::light));
        cairo_destroy(cr);
        state.ResumeTiming();
        SurfacePtr frame = firstFrame(fixture, host::BackdropReuse::keptPixels);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(frame.get()));
    }
}
BENCHMARK(BM_TaskbarMenuToFirstFrameMadeAhead)->Unit(benchmark::kMicrosecond);

// The menu's glass alone, painted from tables into an image of its size that is already in memory.
void BM_TaskbarMenuGlass(benchmark::State& state) {
    MenuFixture fixture;
    TaskbarContextMenuView view(fixture.entries(), nullptr, 0);
    Drawing drawing = view.render(ColorScheme::light);
    std::span<const DrawItem> group(drawing.items.data(), host::backdropGroupLength(drawing));
    SurfacePtr pixels(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(drawing.size.width * 2),
                                                 int(drawing.size.height * 2)),
                      &cairo_surface_destroy);
    auto paintWithCairo = [](cairo_t* cr, std::span<const DrawItem> items) {
        Drawing part;
        part.items.assign(items.begin(), items.end());
        host::paintDrawing(cr, part, host::BackdropReuse::paintedAnew);
    };
    for (auto _ : state) {
        if (!host::paintGlass(pixels.get(), group, 2, 2, paintWithCairo)) return state.SkipWithError("no glass");
        benchmark::DoNotOptimize(cairo_image_surface_get_data(pixels.get()));
    }
}
BENCHMARK(BM_TaskbarMenuGlass)->Unit(benchmark::kMicrosecond);

}  // namespace
