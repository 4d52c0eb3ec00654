// SimImages: the simulated Mac's image decoding and drawing. Icon files on the simulated disk are
// PNG files standing in for the platform's icon format, whatever their name ("AppIcon.icns").
//
//   auto path = mac.workspace.installApp({..., .resources = {{"AppIcon.icns", SimImages::solidPNG(64,
//   kRed)}}}); auto decoded = SimImages::decodePNG(pngBytes);   // check what was drawn
//   mac.images.failDrawing(true);
//
// Files are read through SimFileSystem, so a refused read fails the load. Drawing averages the
// source pixels under each target pixel; it is simple, exact for solid colours and deterministic.
// Thread affinity: any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/Images.h"
#include "platform/sim/SimFileSystem.h"

namespace qvt::sim {

// Decoded pixels: straight (not premultiplied) 8-bit RGBA, rows top to bottom without padding.
struct SimBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    struct Pixel {
        std::uint8_t r, g, b, a;
        bool operator==(const Pixel&) const = default;
    };
    Pixel at(int x, int y) const {
        auto i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

class SimImages final : public Images {
public:
    // Images larger than this on either side are refused rather than decoded.
    static constexpr int kMaxSide = 8192;

    explicit SimImages(const SimFileSystem& files) : files_(files) {}

    Result<std::shared_ptr<const Image>> loadImage(const std::string& path) override;
    Result<std::vector<std::uint8_t>> drawPNG(const Image& image, int pixelSize) override;

    // ---- test controls ----
    void failDrawing(bool fail) { failDrawing_ = fail; }
    // Successful drawings so far.
    int drawCount() const { return drawCount_; }

    // ---- PNG helpers for tests and fixtures ----
    static Result<SimBitmap> decodePNG(const std::vector<std::uint8_t>& bytes);
    static Result<std::vector<std::uint8_t>> encodePNG(const SimBitmap& bitmap);
    // A PNG of one colour.
    static std::vector<std::uint8_t> solidPNG(int size, SimBitmap::Pixel colour);

private:
    const SimFileSystem& files_;
    std::atomic<bool> failDrawing_ = false;
    std::atomic<int> drawCount_ = 0;
};

}  // namespace qvt::sim
