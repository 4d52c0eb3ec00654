/*
 * Loads picture files through CairoImages, has them drawn as 32 x 32 PNGs and checks the result,
 * along with the error codes for input that cannot be used. Each DrawCase goes from loadImage
 * through drawPNG to sim::SimImages::decodePNG, so another class than the one under test reads the
 * PNG back before expectNear compares the probed pixels. The remaining tests cover files that fail
 * to load, an Image of a foreign type, and one loaded image shared by several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/linux/CairoImages.h"
#include "platform/sim/SimImages.h"

namespace qvt::host {
namespace {

using Pixel = sim::SimBitmap::Pixel;

std::string fixture(const std::string& name) {
    return std::string(QVT_TEST_DATA) + "/icons/" + name;
}

struct Probe {
    int x, y;
    Pixel expected;
};

struct DrawCase {
    const char* file;
    // The size loadImage must report for the file itself, whatever size is drawn later.
    int sourceWidth;
    int sourceHeight;
    std::vector<Probe> probes;  // pixels of the 32 x 32 result
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.file;
}

class CairoImagesDraws : public testing::TestWithParam<DrawCase> {};

// Compares channels within a small tolerance: the filter may round differently from one cairo to
// the next, but a colour that bled from a neighbour would be far off.
void expectNear(Pixel actual, Pixel expected, int x, int y) {
    // The channels arrive as int, so the difference can go below zero before abs: 253 against 255
    // gives 2 and passes, 252 gives 3 and fails.
    auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    // With an expected alpha of 0 the colour is not compared, since a fully clear pixel shows
    // none.
    EXPECT_TRUE(near(actual.a, expected.a) &&
                (expected.a == 0 ||
                 (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b))))
        << "pixel (" << x << "," << y << ") is " << int(actual.r) << "," << int(actual.g) << ","
        << int(actual.b) << "," << int(actual.a);
}

TEST_P(CairoImagesDraws, IntoAValid32By32PNG) {
    const auto& c = GetParam();
    CairoImages images;
    auto image = images.loadImage(fixture(c.file));
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ((*image)->pixelWidth(), c.sourceWidth);
    EXPECT_EQ((*image)->pixelHeight(), c.sourceHeight);

    auto png = images.drawPNG(**image, 32);
    ASSERT_TRUE(png.ok()) << png.error().message;
    auto decoded = sim::SimImages::decodePNG(*png);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->width, 32);
    EXPECT_EQ(decoded->height, 32);
    for (const auto& probe : c.probes)
        expectNear(decoded->at(probe.x, probe.y), probe.expected, probe.x, probe.y);
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// Going from 128 to 32 pixels, one result pixel covers four source pixels a side, so probe (8,8)
// stands for source pixels 32 to 35. The 200 x 100 grey must be opaque at both (0,0) and (31,31):
// it is stretched to the square, where keeping its shape would leave clear bands.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CairoImagesDraws,
    testing::Values(
        // Quadrants keep their colours, the transparent one stays transparent, and the outer edge
        // does not fade.
        DrawCase{
            "Quadrants128.png",
            128,
            128,
            {{8, 8, kRed}, {24, 8, kGreen}, {8, 24, kBlue}, {24, 24, kClear}, {0, 0, kRed}, {31, 0, kGreen}}},
        DrawCase{"Grey200x100.png", 200, 100, {{0, 0, {128, 128, 128, 255}}, {31, 31, {128, 128, 128, 255}}}},
        DrawCase{"Palette48.png", 48, 48, {{16, 16, {255, 255, 0, 255}}, {0, 31, {255, 255, 0, 255}}}},
        // The container's largest picture is the one drawn.
        DrawCase{"Container.icns", 128, 128, {{8, 8, kRed}, {24, 24, kClear}}}),
    [](const auto& info) {
        std::string name = info.param.file;
        // GoogleTest accepts no dots in a test name, so "Palette48.png" becomes "Palette48png".
        // The cast matters because isalnum is undefined for negative char values.
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name;
    });

TEST(CairoImages, RefusesWhatIsNotADecodableImage) {
    struct Case {
        const char* file;
        const char* code;
    };
    const Case cases[] = {
        {"NotAnImage.icns", "decode_failed"},
        {"Truncated.png", "decode_failed"},
        {"Huge.png", "decode_failed"},
        {"Missing.png", "not_found"},
    };
    CairoImages images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = images.loadImage(fixture(c.file));
        ASSERT_FALSE(image.ok());
        EXPECT_EQ(image.error().code, c.code);
    }
}

TEST(CairoImages, RefusesToDrawAnotherAdaptersImage) {
    // Implements the Image interface but was not made by loadImage, so drawPNG has to notice that
    // it holds nothing it can draw.
    struct Foreign final : Image {
        int pixelWidth() const override { return 1; }
        int pixelHeight() const override { return 1; }
    };
    CairoImages images;
    auto png = images.drawPNG(Foreign{}, 32);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error().code, "draw_failed");
}

TEST(CairoImages, OneImageDrawsOnSeveralThreadsAlike) {
    CairoImages images;
    auto image = images.loadImage(fixture("Quadrants128.png"));
    ASSERT_TRUE(image.ok());
    auto reference = images.drawPNG(**image, 32);
    ASSERT_TRUE(reference.ok());
    // Sized before the threads start and not resized afterwards, so each thread can write to its
    // own element without a lock.
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] {
            // A failed draw leaves the element empty, and the comparison on the main thread then
            // reports it.
            if (auto png = images.drawPNG(**image, 32)) result = *png;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, *reference);
}

}  // namespace
}  // namespace qvt::host
