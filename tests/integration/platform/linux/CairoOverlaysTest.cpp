/*
 * Compares overlayPixels with cairo's own overlay operator, channel by channel. For each opacity,
 * somePixels builds repeatable sources and backdrops from the case's seed; surfaceOf hands them to
 * cairo, while overlayPixels blends a copy of the same backdrops. The largest difference over all
 * pixels must be zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/linux/CairoOverlays.h"

namespace qvt::host {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// somePixels has to return kSide * kSide pixels, 4096 here, because surfaceOf copies that many
// without looking at the vector's size.
constexpr int kSide = 64;

// Premultiplied pixels: every colour byte at most its alpha, with fully clear and opaque ones,
// greys around the overlay's turning point and random colours.
std::vector<std::uint32_t> somePixels(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels{0x00000000, 0xffffffff, 0xff000000, 0xff7f7f7f,
                                      0xff808080, 0x80404040, 0x80808080, 0x01010101};
    while (pixels.size() < std::size_t(kSide) * kSide) {
        const std::uint32_t alpha = random() % 256;
        std::uint32_t pixel = alpha << 24;
        // The modulus keeps each colour byte between 0 and alpha, as premultiplied pixels require:
        // alpha 0x40 allows 0x00 to 0x40, and alpha 0 leaves the pixel at zero.
        for (int shift = 0; shift < 24; shift += 8) pixel |= (alpha ? random() % (alpha + 1) : 0) << shift;
        pixels.push_back(pixel);
    }
    return pixels;
}

SurfacePtr surfaceOf(const std::vector<std::uint32_t>& pixels) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide), &cairo_surface_destroy);
    // Cairo asks for a flush before its pixel memory is touched directly and for mark_dirty after
    // it was changed.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Cairo chooses the row length, which may exceed 4 * kSide bytes, so the rows are copied one
    // at a time.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < kSide; ++y)
        std::memcpy(data + std::size_t(y) * stride, &pixels[std::size_t(y) * kSide], 4 * kSide);
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

struct OverlayCase {
    const char* name;
    double opacity;
    unsigned seed;
};

class CairoOverlays : public testing::TestWithParam<OverlayCase> {};

// The loop's overlay is cairo's own, pixel for pixel, for any opacity.
TEST_P(CairoOverlays, BlendLikeCairosOverlay) {
    const OverlayCase& c = GetParam();
    const auto sources = somePixels(c.seed);
    auto backdrops = somePixels(c.seed + 1);
    // Both lists begin with the same fixed pixels; unshuffled, each of those would only be blended
    // with itself.
    std::shuffle(backdrops.begin(), backdrops.end(), std::mt19937(c.seed + 2));

    SurfacePtr expected = surfaceOf(backdrops);
    SurfacePtr source = surfaceOf(sources);
    cairo_t* cr = cairo_create(expected.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVERLAY);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    if (c.opacity >= 1) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, c.opacity);
    }
    cairo_destroy(cr);
    cairo_surface_flush(expected.get());

    // overlayPixels writes its result over the backdrop, so it works on a copy.
    auto blended = backdrops;
    overlayPixels(blended.data(), sources.data(), int(blended.size()), c.opacity);
    const unsigned char* data = cairo_image_surface_get_data(expected.get());
    const int stride = cairo_image_surface_get_stride(expected.get());
    int worst = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint32_t want;
            std::memcpy(&want, data + std::size_t(y) * stride + 4 * x, 4);
            const std::uint32_t got = blended[std::size_t(y) * kSide + x];
            for (int shift = 0; shift < 32; shift += 8) {
                // The shift binds tighter than the mask, so this picks one byte. Both bytes become
                // int before the subtraction, because an unsigned 0x7f - 0x80 would wrap instead
                // of giving -1.
                worst = std::max(worst, std::abs(int(want >> shift & 0xff) - int(got >> shift & 0xff)));
            }
        }
    }
    EXPECT_EQ(worst, 0);
}

INSTANTIATE_TEST_SUITE_P(Opacities, CairoOverlays,
                         testing::Values(OverlayCase{"opaque", 1.0, 1}, OverlayCase{"half", 0.5, 2},
                                         OverlayCase{"faint", 0.05, 3}, OverlayCase{"almostOpaque", 0.97, 4},
                                         OverlayCase{"none", 0.0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt::host
