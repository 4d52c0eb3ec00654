// CairoImages: image decoding and drawing on the host, with cairo (and libpng beneath it).
//
//   host::CairoImages images;
//   auto icon = images.loadImage("/Applications/Safari.app/Contents/Resources/AppIcon.icns");
//   auto png = images.drawPNG(**icon, 32);
//
// Reads PNG files of any size and colour type, and icon files in the platform's container format
// (".icns") whose images are stored as PNG, taking the largest. Drawing scales with cairo's best
// filter, padding the edges so they do not fade, and copies the pixels (alpha included).
#pragma once

#include "platform/Images.h"

namespace qvt::host {

class CairoImages final : public Images {
public:
    // Images larger than this on either side are refused before any pixel is decoded.
    static constexpr int kMaxSide = 8192;

    Result<std::shared_ptr<const Image>> loadImage(const std::string& path) override;
    Result<std::vector<std::uint8_t>> drawPNG(const Image& image, int pixelSize) override;
};

}  // namespace qvt::host
