// Images: decoding image files and drawing them into small PNG pictures.
//
//   auto image = images.loadImage(iconPath);                 // an .icns on the Mac
//   if (image) if (auto png = images.drawPNG(**image, 32)) send(encodeBase64(*png));
//
// `drawPNG` draws the whole image into a square of the given size in pixels (not points, so the
// result is the same on every display), scaling with high-quality interpolation and copying the
// source's pixels, transparency included, rather than blending them over anything.
// Thread affinity: any thread; an Image may be used from any one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt {

// A decoded image, opaque to the system. Only the adapter that loaded it can draw it.
class Image {
public:
    virtual ~Image() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};

class Images {
public:
    virtual ~Images() = default;

    // Decodes the image file at the path. Failure codes: "not_found", "unreadable", "decode_failed".
    virtual Result<std::shared_ptr<const Image>> loadImage(const std::string& path) = 0;

    // The image drawn into a pixelSize x pixelSize picture, encoded as PNG (8-bit RGBA).
    // Failure codes: "draw_failed" (also for an image another adapter loaded), "encode_failed".
    virtual Result<std::vector<std::uint8_t>> drawPNG(const Image& image, int pixelSize) = 0;
};

}  // namespace qvt
