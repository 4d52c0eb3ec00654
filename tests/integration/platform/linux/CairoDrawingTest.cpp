#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/linux/CairoBackdrops.h"
#include "platform/linux/CairoDrawing.h"
#include "platform/linux/CairoTextLayouts.h"
#include "support/SurfacePixels.h"

namespace qvt::host {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A menu of rows and a divider, with a hovered row, in the look given.
Drawing menuDrawing(ColorScheme scheme) {
    std::vector<TaskbarContextMenuEntry> entries{
        TaskbarContextMenuItem{.id = "open", .title = "Open", .systemImageName = "arrow.up.forward.square"},
        TaskbarContextMenuDivider{"divider"},
        TaskbarContextMenuItem{
            .id = "quit", .title = "Quit", .systemImageName = "power", .isDestructive = true},
    };
    TaskbarContextMenuView view(std::move(entries), nullptr, 0);
    view.pointerMoved({40, 30});
    return view.render(scheme);
}

struct Target {
    double scale;
    Point offset;  // in pixels
};

SurfacePtr paint(const Drawing& drawing, Target target, BackdropReuse reuse) {
    SurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(drawing.size.width * target.scale) + 8,
                                   int(drawing.size.height * target.scale) + 8),
        &cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    cairo_translate(cr, target.offset.x, target.offset.y);
    cairo_scale(cr, target.scale, target.scale);
    paintDrawing(cr, drawing, reuse);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

class CairoDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        CairoBackdrops::forThisThread().forgetAll();
        CairoTextLayouts::forThisThread().forgetAll();
    }
    void TearDown() override { SetUp(); }
};

struct KeepCase {
    const char* name;
    Target target;
    std::size_t keptBackdrops;
};

class CairoDrawingKeeps : public CairoDrawingTest, public testing::WithParamInterface<KeepCase> {};

// Every frame after the first copies the kept glass and reuses the laid-out lines, and gives the
// very pixels of painting everything anew; a target whose pixels do not line up with the glass
// keeps nothing and paints it anew.
// Every symbol the menus name has a glyph in the fonts the menus draw with: none shows as a
// missing-glyph box.
TEST(CairoSymbols, EverySymbolOfTheMenusHasAGlyphInTheirFont) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 14");
    pango_layout_set_font_description(layout, font);
    for (const char* name :
         {"gearshape", "power", "arrow.clockwise", "checkmark", "folder", "xmark.square", "minus.square",
          "pin.fill", "pin.slash", "bolt.fill", "lock.rectangle", "plus.rectangle.on.rectangle",
          "rectangle.on.rectangle", "arrow.up.forward.square", "waveform.path.ecg",
          "rectangle.expand.vertical", "rectangle.compress.vertical"}) {
        SCOPED_TRACE(name);
        const std::string glyph = symbolGlyph(name);
        ASSERT_FALSE(glyph.empty());
        pango_layout_set_text(layout, glyph.c_str(), -1);
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
}

TEST_P(CairoDrawingKeeps, KeptPixelsAreThePicturePaintedAnew) {
    const KeepCase& c = GetParam();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Drawing drawing = menuDrawing(scheme);
        SurfacePtr anew = paint(drawing, c.target, BackdropReuse::paintedAnew);
        SurfacePtr first = paint(drawing, c.target, BackdropReuse::keptPixels);
        SurfacePtr again = paint(drawing, c.target, BackdropReuse::keptPixels);
        EXPECT_TRUE(test::samePixels(anew.get(), first.get())) << "first frame";
        EXPECT_TRUE(test::samePixels(anew.get(), again.get())) << "next frame";
    }
    EXPECT_EQ(CairoBackdrops::forThisThread().keptCount(), c.keptBackdrops);
    // "Open", "Quit" and their two symbols, in each look at the same size.
    EXPECT_EQ(CairoTextLayouts::forThisThread().keptCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Targets, CairoDrawingKeeps,
                         testing::Values(KeepCase{"onePixelAPoint", {1, {0, 0}}, 2},
                                         KeepCase{"twoPixelsAPoint", {2, {0, 0}}, 2},
                                         KeepCase{"movedByWholePixels", {2, {3, 5}}, 2},
                                         KeepCase{"movedByHalfAPixel", {2, {0.5, 0}}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CairoDrawingTest, ANewLookOrSizeKeepsItsOwnGlassAndTheOldestGoes) {
    for (double scale : {1.0, 2.0, 3.0}) {
        paint(menuDrawing(ColorScheme::light), {scale, {0, 0}}, BackdropReuse::keptPixels);
        paint(menuDrawing(ColorScheme::dark), {scale, {0, 0}}, BackdropReuse::keptPixels);
    }
    EXPECT_EQ(CairoBackdrops::forThisThread().keptCount(), 4u);
}

// Kept lines stay laid out from frame to frame onto new targets of the same scale; a new scale lays
// them out again.
TEST_F(CairoDrawingTest, LinesAreLaidOutAgainOnlyForANewScale) {
    auto& layouts = CairoTextLayouts::forThisThread();
    paint(menuDrawing(ColorScheme::light), {2, {0, 0}}, BackdropReuse::keptPixels);
    const guint laidOut = layouts.contextSerial();
    paint(menuDrawing(ColorScheme::light), {2, {3, 5}}, BackdropReuse::keptPixels);
    paint(menuDrawing(ColorScheme::dark), {2, {0, 0}}, BackdropReuse::keptPixels);
    EXPECT_EQ(layouts.contextSerial(), laidOut);
    paint(menuDrawing(ColorScheme::light), {1, {0, 0}}, BackdropReuse::keptPixels);
    EXPECT_NE(layouts.contextSerial(), laidOut);
}

// A menu tall enough for its glass to take memory mapped for it: 30 rows and their titles.
Drawing tallMenuDrawing() {
    std::vector<TaskbarContextMenuEntry> entries;
    for (int row = 0; row < 30; ++row) {
        entries.push_back(TaskbarContextMenuItem{.id = "window-" + std::to_string(row),
                                                 .title = "Window " + std::to_string(row) + " of a long list",
                                                 .systemImageName = "rectangle.on.rectangle"});
    }
    return TaskbarContextMenuView(std::move(entries), nullptr, 0).render(ColorScheme::light);
}

// A drawing made ahead finds its glass painted and its lines laid out: its first frame paints no
// glass and lays out no line, and gives the very pixels of a first frame with nothing made ahead.
TEST_F(CairoDrawingTest, ADrawingMadeAheadPaintsNothingAnewAndTheSamePixels) {
    const Drawing drawing = tallMenuDrawing();
    SurfacePtr unprepared = paint(drawing, {2, {0, 0}}, BackdropReuse::keptPixels);
    SetUp();

    auto& layouts = CairoTextLayouts::forThisThread();
    auto& backdrops = CairoBackdrops::forThisThread();
    SurfacePtr standIn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(standIn.get());
    cairo_scale(cr, 2, 2);
    prepareDrawing(cr, drawing);
    cairo_destroy(cr);
    const std::size_t laidOut = layouts.keptCount();
    const guint serial = layouts.contextSerial();
    EXPECT_EQ(laidOut, 31u) << "each title and the one symbol";
    EXPECT_EQ(backdrops.keptCount(), 1u);

    SurfacePtr prepared = paint(drawing, {2, {0, 0}}, BackdropReuse::keptPixels);
    EXPECT_EQ(layouts.keptCount(), laidOut);
    EXPECT_EQ(layouts.contextSerial(), serial);
    EXPECT_EQ(backdrops.keptCount(), 1u);
    EXPECT_TRUE(test::samePixels(prepared.get(), unprepared.get()));
}

// Lines are made ahead for the target they were last shown on: a stand-in of another scale leaves
// them as they are.
TEST_F(CairoDrawingTest, MakingAheadKeepsTheTargetLinesWereShownOn) {
    auto& layouts = CairoTextLayouts::forThisThread();
    paint(menuDrawing(ColorScheme::light), {2, {0, 0}}, BackdropReuse::keptPixels);
    const guint serial = layouts.contextSerial();
    SurfacePtr standIn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(standIn.get());
    prepareDrawing(cr, tallMenuDrawing());
    cairo_destroy(cr);
    EXPECT_EQ(layouts.contextSerial(), serial);
    const std::size_t laidOut = layouts.keptCount();
    paint(tallMenuDrawing(), {2, {0, 0}}, BackdropReuse::keptPixels);
    EXPECT_EQ(layouts.keptCount(), laidOut);
    EXPECT_EQ(layouts.contextSerial(), serial);
}

TEST_F(CairoDrawingTest, ADrawingWithoutAGlassGroupKeepsNothing) {
    Drawing drawing{{20, 20}, {DrawShape{.frame = {{0, 0}, {20, 20}}, .fill = Paint{Color{1, 0, 0, 1}}}}};
    EXPECT_EQ(backdropGroupLength(drawing), 0u);
    drawing.items.insert(drawing.items.begin(), PushClip{{{0, 0}, {20, 20}}, 4});
    EXPECT_EQ(backdropGroupLength(drawing), 0u) << "a clip that is never popped";
    drawing.items.push_back(PopClip{});
    EXPECT_EQ(backdropGroupLength(drawing), 3u);
    drawing.items.insert(drawing.items.begin() + 1, DrawText{.text = "A"});
    EXPECT_EQ(backdropGroupLength(drawing), 0u) << "a text inside the group";
}

struct BorderCase {
    const char* name;
    Target target;
    double lineWidth;
};

class CairoDrawingBorders : public testing::TestWithParam<BorderCase> {};

// A tall border is stroked in bands around its corners with its straight sides filled as columns:
// the very pixels of cairo stroking it whole, on targets whose pixels line up with it and on ones
// whose pixels don't.
TEST_P(CairoDrawingBorders, TheStrokeCairoPaints) {
    const BorderCase& c = GetParam();
    const Rect border{{0.5, 0.5}, {239, 611}};
    const Color colour{0, 0, 0, 0.072};
    Drawing drawing{
        {240, 612},
        {DrawShape{
            .frame = border, .cornerRadius = 11.5, .stroke = Paint{colour}, .lineWidth = c.lineWidth}}};
    SurfacePtr painted = paint(drawing, c.target, BackdropReuse::keptPixels);

    SurfacePtr stroked(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(painted.get()),
                                   cairo_image_surface_get_height(painted.get())),
        &cairo_surface_destroy);
    cairo_t* cr = cairo_create(stroked.get());
    cairo_translate(cr, c.target.offset.x, c.target.offset.y);
    cairo_scale(cr, c.target.scale, c.target.scale);
    const double radius = 11.5;
    cairo_new_sub_path(cr);
    cairo_arc(cr, border.maxX() - radius, border.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, border.maxX() - radius, border.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, border.minX() + radius, border.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, border.minX() + radius, border.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_set_line_width(cr, c.lineWidth);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(stroked.get());

    const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(painted.get())) *
                              std::size_t(cairo_image_surface_get_height(painted.get()));
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(painted.get()),
                          cairo_image_surface_get_data(stroked.get()), bytes),
              0);
}

INSTANTIATE_TEST_SUITE_P(Targets, CairoDrawingBorders,
                         testing::Values(BorderCase{"onePixelAPoint", {1, {0, 0}}, 1},
                                         BorderCase{"twoPixelsAPoint", {2, {0, 0}}, 1},
                                         BorderCase{"movedByWholePixels", {2, {3, 5}}, 1},
                                         BorderCase{"movedByHalfAPixel", {2, {0.5, 0.5}}, 1},
                                         BorderCase{"thickerLine", {2, {0, 0}}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixel (x, y) of an image surface as red, green, blue, alpha bytes.
std::array<int, 4> pixelAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + std::size_t(y) * cairo_image_surface_get_stride(surface);
    std::uint32_t word;
    std::memcpy(&word, row + 4 * x, 4);
    return {int(word >> 16 & 0xff), int(word >> 8 & 0xff), int(word & 0xff), int(word >> 24)};
}

struct BlendCase {
    const char* name;
    BlendMode mode;
    int expectedGrey;
};

class CairoDrawingBlends : public testing::TestWithParam<BlendCase> {};

// A translucent layer keeps its blend mode: white at half opacity over a dark grey (64) overlays to
// 96 (the overlay of white on 64 is 128), where a plain blend gives 160.
TEST_P(CairoDrawingBlends, TranslucentLayerBlendsInItsMode) {
    const BlendCase& c = GetParam();
    const Rect frame{{0, 0}, {4, 4}};
    Drawing drawing{
        frame.size,
        {DrawShape{.frame = frame, .fill = Paint{Color{64 / 255.0, 64 / 255.0, 64 / 255.0, 1}}},
         DrawShape{.frame = frame, .fill = Paint{Color{1, 1, 1, 1}}, .blendMode = c.mode, .opacity = 0.5}}};
    SurfacePtr surface = paint(drawing, {1, {0, 0}}, BackdropReuse::keptPixels);
    auto pixel = pixelAt(surface.get(), 2, 2);
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(pixel[channel], c.expectedGrey, 2) << channel;
    EXPECT_EQ(pixel[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Modes, CairoDrawingBlends,
                         testing::Values(BlendCase{"normal", BlendMode::normal, 160},
                                         BlendCase{"overlay", BlendMode::overlay, 96}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt::host
