// Trimming, scaling and encoding captured window pictures, on small synthetic bitmaps.
#include <gtest/gtest.h>

#include "platform/sim/SimImages.h"
#include "taskbar/thumbnails/ThumbnailImage.h"

namespace qvt {
namespace {

// Colours are given as they are stored in a CapturedImage, that is already multiplied by alpha.
struct Pixel {
    std::uint8_t r, g, b, a;
};

// Builds the buffer at exactly width x height x 4 bytes, the length the image functions require.
CapturedImage filled(int width, int height, Pixel pixel) {
    CapturedImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
    return image;
}

// Overwrites pixels without blending, so painting kClear makes a hole. The rectangle must lie
// inside the image, as the offset is computed as (y x width + x) x 4 with no bounds check.
void paint(CapturedImage& image, int left, int top, int width, int height, Pixel pixel) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = pixel.r, p[1] = pixel.g, p[2] = pixel.b, p[3] = pixel.a;
        }
    }
}

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kRed{200, 0, 0, 255};

// After finding the content box, the trim takes one more pixel off every side, but only when both
// dimensions exceed 3: 6 x 4 becomes 4 x 2, while 3 x 5 stays whole because of its width. When the
// content already fills the image the answer is empty, meaning that there is nothing to cut.
TEST(ThumbnailImage, TrimCutsTransparentMarginsToTheContentBox) {
    struct Case {
        const char* name;
        int left, top, width, height;  // the content painted into a 20 x 10 clear image
        std::optional<std::pair<int, int>> trimmed;
    };
    const Case cases[] = {
        {"4 x 4 box loses one pixel on every side", 5, 3, 6, 4, std::pair{4, 2}},
        {"3 x 3 box is kept whole", 2, 2, 3, 3, std::pair{3, 3}},
        {"3 x 5 box is kept whole", 2, 2, 3, 5, std::pair{3, 5}},
        {"content reaching every edge is not trimmed", 0, 0, 20, 10, std::nullopt},
        {"a single pixel", 19, 9, 1, 1, std::pair{1, 1}},
    };
    for (const Case& c : cases) {
        CapturedImage image = filled(20, 10, kClear);
        paint(image, c.left, c.top, c.width, c.height, kRed);
        auto trimmed = trimTransparentBorders(image);
        ASSERT_EQ(trimmed.has_value(), c.trimmed.has_value()) << c.name;
        if (!trimmed) continue;
        EXPECT_EQ(std::pair(trimmed->width, trimmed->height), *c.trimmed) << c.name;
        // Comparing with a solid red image proves the cut was made in the right place; a box
        // shifted by one pixel would bring in clear pixels.
        EXPECT_EQ(trimmed->rgba, filled(trimmed->width, trimmed->height, kRed).rgba) << c.name;
    }
}

// Alpha 8 is treated as empty and 9 as content. With no content at all the result is also empty,
// not a zero-sized image. The painted column touches top and bottom, so only the sides are cut,
// and at one pixel wide it gets no inset.
TEST(ThumbnailImage, OnlyAlphaAboveEightCounts) {
    CapturedImage faint = filled(10, 10, Pixel{0, 0, 0, 8});
    EXPECT_FALSE(trimTransparentBorders(faint)) << "no pixel counts";
    paint(faint, 3, 0, 1, 10, Pixel{9, 9, 9, 9});
    auto trimmed = trimTransparentBorders(faint);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(std::pair(trimmed->width, trimmed->height), std::pair(1, 10));
}

// No single row shows the full width: the left edge comes from row 20 and the right edge from row
// 2. The bounds therefore have to be gathered over all rows.
TEST(ThumbnailImage, ContentSpreadOverRowsGivesTheUnionBox) {
    CapturedImage image = filled(30, 30, kClear);
    paint(image, 20, 2, 1, 1, kRed);
    paint(image, 5, 20, 1, 1, kRed);
    paint(image, 12, 27, 1, 1, kRed);
    auto trimmed = trimTransparentBorders(image);
    ASSERT_TRUE(trimmed);
    // Box x 5...20, y 2...27 (16 x 26), then the inset.
    EXPECT_EQ(std::pair(trimmed->width, trimmed->height), std::pair(14, 24));
}

// One factor serves both sides, the smaller of the two ratios and at most 1. For 90 x 30 into 45 x
// 100 it is 0.5, giving 45 x 15. For 1000 x 1 into 10 x 10 it is 0.01, and the height is raised to
// 1 so it does not vanish. A zero or negative maximum leaves the image unchanged.
TEST(ThumbnailImage, ScalingOnlyEverMakesSmaller) {
    struct Case {
        int width, height;
        std::int64_t maxWidth, maxHeight;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {100, 50, 400, 400, {100, 50}}, {100, 50, 10, 10, {10, 5}}, {100, 50, 0, 10, {100, 50}},
        {100, 50, 10, -1, {100, 50}},   {1000, 1, 10, 10, {10, 1}}, {3, 3, 2, 2, {2, 2}},
        {90, 30, 45, 100, {45, 15}},
    };
    for (const Case& c : cases) {
        auto scaled = scaledToFit(filled(c.width, c.height, kRed), c.maxWidth, c.maxHeight);
        EXPECT_EQ(std::pair(scaled.width, scaled.height), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(scaled.rgba, filled(scaled.width, scaled.height, kRed).rgba) << "solid colours stay exact";
    }
}

// At 2 x 1 each target covers a block of 2 x 2 pixels, one white and one clear. At 1 x 1 the
// target covers all eight, half of them white, and 255 / 2 = 127.5 rounds to 128 in each channel,
// alpha included.
TEST(ThumbnailImage, ScalingAveragesThePixelsUnderEachTarget) {
    CapturedImage image = filled(4, 2, kClear);
    paint(image, 0, 0, 2, 2, Pixel{255, 255, 255, 255});
    auto scaled = scaledToFit(image, 2, 1);
    ASSERT_EQ(scaled.rgba.size(), 8u);
    EXPECT_EQ(scaled.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));
    auto half = scaledToFit(image, 1, 1);
    EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{128, 128, 128, 128}))
        << "premultiplied white at half cover";
}

TEST(ThumbnailImage, ScalingByAFractionSharesTheStraddlingPixel) {
    // Five pixels into two: each target covers two and a half of them.
    CapturedImage image = filled(5, 5, kClear);
    // In red, the left target gets (255 + 255 + 100 / 2) / 2.5 = 224 and the right one (100 / 2) /
    // 2.5 = 20. Green has no share from the purple, so it gives 510 / 2.5 = 204 and 0. All rows
    // are alike, so both target rows come out equal.
    paint(image, 0, 0, 2, 5, Pixel{255, 255, 255, 255});
    paint(image, 2, 0, 1, 5, Pixel{100, 0, 100, 100});
    auto scaled = scaledToFit(image, 2, 2);
    ASSERT_EQ(std::pair(scaled.width, scaled.height), std::pair(2, 2));
    // Two whites and half the purple, then the other half of the purple and two clear pixels.
    EXPECT_EQ(scaled.rgba, (std::vector<std::uint8_t>{224, 204, 224, 224, 20, 0, 20, 20,  //
                                                      224, 204, 224, 224, 20, 0, 20, 20}));
}

// PNG stores straight colour, so encoding has to divide by alpha: 64 x 255 / 128 rounds to 128 and
// 32 x 255 / 128 to 64.
TEST(ThumbnailImage, PNGDecodesBackToTheSamePixels) {
    CapturedImage image = filled(7, 5, Pixel{10, 20, 30, 255});
    paint(image, 1, 1, 3, 2, Pixel{250, 0, 125, 255});
    paint(image, 0, 4, 7, 1, kClear);
    paint(image, 6, 0, 1, 1, Pixel{64, 32, 0, 128});  // premultiplied: straight (128, 64, 0)
    auto png = pngData(image);
    ASSERT_TRUE(png);
    auto decoded = sim::SimImages::decodePNG(*png);
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded->width, 7);
    ASSERT_EQ(decoded->height, 5);
    EXPECT_EQ(decoded->at(2, 2), (sim::SimBitmap::Pixel{250, 0, 125, 255}));
    EXPECT_EQ(decoded->at(0, 0), (sim::SimBitmap::Pixel{10, 20, 30, 255}));
    // Only alpha is compared here, since a fully transparent pixel has no meaningful colour.
    EXPECT_EQ(decoded->at(3, 4).a, 0);
    EXPECT_EQ(decoded->at(6, 0), (sim::SimBitmap::Pixel{128, 64, 0, 128}));
    // Leaves out the last row and the last column, which hold the pixels that are not opaque.
    // Everywhere else alpha is 255, so stored and decoded bytes must be identical.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const std::uint8_t* p = &image.rgba[(y * 7 + x) * 4];
            EXPECT_EQ(decoded->at(x, y), (sim::SimBitmap::Pixel{p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
    }
}

// A 4 x 4 image needs 64 bytes and this one has 10. Trimming and encoding answer with nothing,
// while scaling hands the image back at its old size.
TEST(ThumbnailImage, MalformedBuffersAreRefusedEverywhere) {
    CapturedImage shortBuffer{4, 4, std::vector<std::uint8_t>(10, 255)};
    EXPECT_FALSE(trimTransparentBorders(shortBuffer));
    EXPECT_EQ(scaledToFit(shortBuffer, 2, 2).width, 4);
    EXPECT_FALSE(pngData(shortBuffer));
    EXPECT_FALSE(pngData(CapturedImage{0, 3, {}}));
    // The product of -1 and -1 is 1, so the 4 bytes match the computed length. The dimensions
    // themselves must be checked for being positive.
    EXPECT_FALSE(pngData(CapturedImage{-1, -1, std::vector<std::uint8_t>(4)}));
}

}  // namespace
}  // namespace qvt
