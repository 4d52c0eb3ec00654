// GlassNoise: a glass's noise as its rows see it. The noise is a repeated grey picture, sampled
// bilinearly as pixman samples it and seen through a mask byte; each row of a glass shows one row
// of the picture blended with the next by a seven-bit weight, so every row at the same place in the
// picture shows the same levels. Each such row is worked out once and kept for the last picture,
// mask, width and sampling across: a tall glass reuses them down its rows, and the next glass of
// the same width (a menu of another length) finds them ready.
//
//   GlassNoise& noise = GlassNoise::forThisThread();
//   if (noise.use(picture, across, mask, width)) blendRow(noise.row(down.at(row)));
//
// Thread affinity: one per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Drawing.h"

namespace qvt::host {

// A repeated picture sampled bilinearly as pixman samples it: each pixel's centre in the picture's
// pixels, in fixed point with 16 bits of fraction, less a half; seven bits of weight a direction.
struct PictureSampling {
    std::int64_t first = 0;  // pixel 0's sample
    std::int64_t step = 0;   // a pixel's

    std::int64_t at(int pixel) const { return first + step * pixel; }
    int cell(int pixel, int modulus) const;
    int weight(int pixel) const { return int((at(pixel) >> 9) & 127); }
};

// Whether every pixel of the picture is white at some alpha, as the noise is.
bool isGreyPicture(const std::shared_ptr<const Bitmap>& picture);

class GlassNoise {
public:
    static GlassNoise& forThisThread();

    // Readies the rows of `picture`, sampled `across` rows of `width` pixels and seen through
    // `mask`; the rows kept for anything else are let go. False for a picture that isn't grey.
    bool use(const std::shared_ptr<const Bitmap>& picture, const PictureSampling& across, std::uint32_t mask,
             int width);
    // The levels of a row whose sample lies at `position` down the picture, through the mask: valid
    // until the next call.
    const std::uint8_t* row(std::int64_t position);
    // The level of one pixel of that row, before the mask.
    std::uint32_t levelAt(std::int64_t position, int column) const;
    // How many rows are worked out.
    std::size_t keptRows() const { return kept_; }

private:
    // Where a row falls in the picture: its cell down times 128, plus its weight.
    int placeOf(std::int64_t position) const;
    const std::uint16_t* levelsAcross(int cell) const;

    std::shared_ptr<const Bitmap> picture_;
    PictureSampling across_;
    std::uint32_t mask_ = 0;
    int width_ = 0;
    // Each row of the picture, interpolated across for every pixel of a glass's row.
    std::vector<std::uint16_t> levelsAcross_;
    std::vector<std::int32_t> keptAt_;  // by place: the row kept, or -1
    std::vector<std::uint8_t> rows_;
    std::size_t kept_ = 0;
};

}  // namespace qvt::host
