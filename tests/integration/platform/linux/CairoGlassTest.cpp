#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "panels/menus/LiquidGlassBackground.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/linux/CairoBackdrops.h"
#include "platform/linux/CairoDrawing.h"
#include "platform/linux/CairoGlass.h"
#include "platform/linux/GlassNoise.h"

namespace qvt::host {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Paints items the generic way, through cairo alone.
void paintWithCairo(cairo_t* cr, std::span<const DrawItem> items) {
    Drawing drawing;
    drawing.items.assign(items.begin(), items.end());
    paintDrawing(cr, drawing, BackdropReuse::paintedAnew);
}

SurfacePtr clearPixels(const Rect& frame, double scale) {
    return {cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(frame.width() * scale)),
                                       int(std::lround(frame.height() * scale))),
            &cairo_surface_destroy};
}

// The glass painted by cairo into pixels whose origin is the clip's top left.
SurfacePtr paintedByCairo(std::span<const DrawItem> group, double scale) {
    const Rect& frame = std::get<PushClip>(group.front()).frame;
    SurfacePtr pixels = clearPixels(frame, scale);
    cairo_t* cr = cairo_create(pixels.get());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -frame.minX(), -frame.minY());
    paintWithCairo(cr, group);
    cairo_destroy(cr);
    cairo_surface_flush(pixels.get());
    return pixels;
}

// The largest difference of any channel between two images of one size, in rows [top, bottom).
int largestDifference(cairo_surface_t* a, cairo_surface_t* b, int top, int bottom) {
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    int largest = 0;
    for (std::size_t i = std::size_t(top) * std::size_t(stride);
         i < std::size_t(bottom) * std::size_t(stride); ++i) {
        largest = std::max(largest, std::abs(int(pa[i]) - int(pb[i])));
    }
    return largest;
}

Drawing glass(const Rect& frame, ColorScheme scheme, LiquidGlassBackground background) {
    Drawing drawing;
    drawing.size = {frame.maxX(), frame.maxY()};
    background.draw(drawing, frame, scheme);
    drawing.items.resize(backdropGroupLength(drawing));
    return drawing;
}

// The taskbar menu's glass in each look.
LiquidGlassBackground menuGlass(ColorScheme scheme) {
    return TaskbarContextMenuView::background(scheme);
}

struct GlassCase {
    const char* name;
    Rect frame;
    double scale;
    ColorScheme scheme;
    double noiseOpacity;
    double highlightOpacity;
    double tintLayerOpacity = 1;
    double cornerRadius = 12;
};

class CairoGlassPaints : public testing::TestWithParam<GlassCase> {};

// The glass from tables is the picture cairo paints: between the corners the very pixels (the same
// gradient colours, noise samples and overlay blends), and in the rows of the rounded corners, where
// cairo walks the gradient from where its spans start, within one step; for menus short and tall,
// in both looks and at one and two pixels a point.
TEST_P(CairoGlassPaints, ThePicturesCairoPaints) {
    const GlassCase& c = GetParam();
    LiquidGlassBackground background = menuGlass(c.scheme);
    background.noiseOpacity = c.noiseOpacity;
    background.highlightOpacity = c.highlightOpacity;
    background.cornerRadius = c.cornerRadius;
    Drawing drawing = glass(c.frame, c.scheme, background);
    std::get<DrawShape>(drawing.items[2]).opacity = c.tintLayerOpacity;

    SurfacePtr expected = paintedByCairo(drawing.items, c.scale);
    SurfacePtr painted = clearPixels(c.frame, c.scale);
    ASSERT_TRUE(paintGlass(painted.get(), drawing.items, c.scale, c.scale, &paintWithCairo));
    cairo_surface_flush(painted.get());
    const int height = cairo_image_surface_get_height(painted.get());
    const int corner = int(std::ceil(std::min(c.cornerRadius, c.frame.height() / 2) * c.scale));
    EXPECT_EQ(largestDifference(expected.get(), painted.get(), corner, height - corner), 0);
    EXPECT_LE(largestDifference(expected.get(), painted.get(), 0, height), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, CairoGlassPaints,
    testing::Values(
        GlassCase{"tallLightRetina", {{0, 0}, {240, 1112}}, 2, ColorScheme::light, 0.04, 0.1},
        GlassCase{"tallDarkRetina", {{0, 0}, {240, 1112}}, 2, ColorScheme::dark, 0.05, 0.18},
        GlassCase{"shortLight", {{0, 0}, {240, 209}}, 1, ColorScheme::light, 0.04, 0.1},
        GlassCase{"shortDark", {{0, 0}, {240, 209}}, 1, ColorScheme::dark, 0.05, 0.18},
        GlassCase{"halfPointHighRetina", {{0, 0}, {240, 92.5}}, 2, ColorScheme::light, 0.04, 0.1},
        GlassCase{"wideAndLow", {{0, 0}, {700, 40}}, 2, ColorScheme::dark, 0.05, 0.18},
        GlassCase{"strongNoiseAndHighlight", {{0, 0}, {240, 300}}, 2, ColorScheme::light, 0.9, 1.0},
        GlassCase{"noNoise", {{0, 0}, {240, 300}}, 2, ColorScheme::dark, 0, 0.18},
        GlassCase{"movedFromTheOrigin", {{16, 8}, {240, 300}}, 2, ColorScheme::light, 0.04, 0.1},
        GlassCase{"translucentTintLayer", {{0, 0}, {240, 300}}, 2, ColorScheme::dark, 0.05, 0.18, 0.6},
        GlassCase{"squareCorners", {{0, 0}, {240, 300}}, 2, ColorScheme::light, 0.04, 0.1, 1, 0},
        GlassCase{"roundAsHighAsItIs", {{0, 0}, {240, 30}}, 2, ColorScheme::dark, 0.05, 0.18, 1, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// The noise's rows are worked out once for each place in the picture: a glass taller than the
// picture repeats reuses them, as does the next glass of its width, with cairo's very pixels still.
TEST(CairoGlassNoise, RowsAreWorkedOutOncePerPlaceInThePicture) {
    const Rect frame{{0, 0}, {240, 1112}};
    const Drawing drawing = glass(frame, ColorScheme::light, menuGlass(ColorScheme::light));
    GlassNoise& noise = GlassNoise::forThisThread();
    EXPECT_FALSE(noise.use(nullptr, {}, 0, 0)) << "lets go of the rows kept";
    EXPECT_EQ(noise.keptRows(), 0u);

    SurfacePtr painted = clearPixels(frame, 2);
    ASSERT_TRUE(paintGlass(painted.get(), drawing.items, 2, 2, &paintWithCairo));
    // 128 picture rows of 0.8 points, each seen with 128 weights, come round every 1024 pixel rows.
    EXPECT_EQ(noise.keptRows(), 1024u);
    const Rect shorter{{0, 0}, {240, 300}};
    const Drawing shorterDrawing = glass(shorter, ColorScheme::light, menuGlass(ColorScheme::light));
    SurfacePtr again = clearPixels(shorter, 2);
    ASSERT_TRUE(paintGlass(again.get(), shorterDrawing.items, 2, 2, &paintWithCairo));
    EXPECT_EQ(noise.keptRows(), 1024u) << "the rows of the taller glass serve the shorter one";
    cairo_surface_flush(painted.get());
    cairo_surface_flush(again.get());
    EXPECT_EQ(largestDifference(paintedByCairo(drawing.items, 2).get(), painted.get(), 24, 2224 - 24), 0);
    EXPECT_EQ(largestDifference(paintedByCairo(shorterDrawing.items, 2).get(), again.get(), 24, 600 - 24), 0);

    // A glass of another width has rows of its own.
    const Rect narrow{{0, 0}, {200, 100}};
    SurfacePtr narrowPixels = clearPixels(narrow, 2);
    ASSERT_TRUE(paintGlass(narrowPixels.get(),
                           glass(narrow, ColorScheme::light, menuGlass(ColorScheme::light)).items, 2, 2,
                           &paintWithCairo));
    EXPECT_EQ(noise.keptRows(), 200u);
}

struct OtherCase {
    const char* name;
    double scale;
    Rect frame;
    bool colouredNoise;
    bool strokedLayer;
};

class CairoGlassLeaves : public testing::TestWithParam<OtherCase> {};

// A group the tables can't give cairo's very pixels for is left to cairo, with nothing painted.
TEST_P(CairoGlassLeaves, OtherGroupsToCairo) {
    const OtherCase& c = GetParam();
    Drawing drawing = glass(c.frame, ColorScheme::light, menuGlass(ColorScheme::light));
    if (c.colouredNoise) {
        auto& noise = std::get<DrawShape>(drawing.items[drawing.items.size() - 2]);
        auto picture = std::get<ImagePattern>(*noise.fill);
        Bitmap coloured = *picture.image;
        coloured.premultipliedRGBA[0] = 0;  // a red byte below its alpha
        coloured.premultipliedRGBA[3] = 200;
        picture.image = std::make_shared<const Bitmap>(std::move(coloured));
        noise.fill = Paint{picture};
    }
    if (c.strokedLayer) std::get<DrawShape>(drawing.items[2]).stroke = Paint{Color{0, 0, 0, 1}};
    SurfacePtr pixels(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(c.frame.width() * c.scale)),
                                   int(std::ceil(c.frame.height() * c.scale))),
        &cairo_surface_destroy);
    EXPECT_FALSE(paintGlass(pixels.get(), drawing.items, c.scale, c.scale, &paintWithCairo));
    cairo_surface_flush(pixels.get());
    const unsigned char* data = cairo_image_surface_get_data(pixels.get());
    const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(pixels.get())) *
                              std::size_t(cairo_image_surface_get_height(pixels.get()));
    EXPECT_TRUE(std::all_of(data, data + bytes, [](unsigned char byte) { return byte == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CairoGlassLeaves,
    testing::Values(OtherCase{"threePixelsAPoint", 3, {{0, 0}, {240, 209}}, false, false},
                    OtherCase{"edgesBetweenPixels", 1, {{0, 0}, {240, 92.5}}, false, false},
                    OtherCase{"colouredPicture", 2, {{0, 0}, {240, 209}}, true, false},
                    OtherCase{"strokedLayer", 2, {{0, 0}, {240, 209}}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt::host
