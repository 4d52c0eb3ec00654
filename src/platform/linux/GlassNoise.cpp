/*
 * Turns a repeated grey picture into rows of masked noise levels in two passes. use() interpolates
 * every picture row across once for the glass's width, and row() blends two of those rows down,
 * applies the mask and keeps the result by its place in the picture. The levels stay scaled by 128
 * between the passes, so precision is dropped only after the second. Both passes have a plain loop
 * and, where built in and supported by the processor, an AVX2 one. use() must have returned true
 * before row() or levelAt() is called.
 */
#include "platform/linux/GlassNoise.h"

#include "platform/linux/OverlayBlend.h"
#include "platform/linux/PixelLoops.h"

namespace qvt::host {

namespace {

// C++ gives a remainder the sign of the dividend, so samples before the picture's start need the
// correction: -1 modulo 128 becomes 127. The modulus must be positive.
int positiveModulo(std::int64_t value, int modulus) {
    const auto rest = int(value % modulus);
    return rest < 0 ? rest + modulus : rest;
}

// A grey picture's levels (each pixel white at some alpha, every colour byte equal to its alpha
// byte), each with its right-hand neighbour's (wrapping around) in the upper half: the two a
// bilinear sample across reads. Kept for the last picture asked about, as the glass shows the
// same noise every time; empty for a picture that isn't grey.
const std::vector<std::uint32_t>& neighbourLevels(const std::shared_ptr<const Bitmap>& image) {
    // Holding the pointer keeps the picture alive, so a new one can't appear at the same address
    // and pass for it. The comparison is by pointer, so a picture changed in place would keep its
    // old levels.
    thread_local std::shared_ptr<const Bitmap> lastAsked;
    thread_local std::vector<std::uint32_t> levels;
    if (image == lastAsked) return levels;
    lastAsked = image;
    levels.clear();
    const auto& bytes = image->premultipliedRGBA;
    const auto width = std::size_t(image->width);
    // A picture whose byte count doesn't match its size counts as not grey, which also keeps the
    // reads below within bounds.
    if (bytes.size() != width * std::size_t(image->height) * 4) return levels;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        if (bytes[i] != bytes[i + 3] || bytes[i + 1] != bytes[i + 3] || bytes[i + 2] != bytes[i + 3])
            return levels;
    }
    levels.resize(bytes.size() / 4);
    for (std::size_t cell = 0; cell < levels.size(); ++cell) {
        // The last cell of a row pairs with the first of the same row: at width 4, cell 7 pairs
        // with cell 4.
        const std::size_t next = cell % width + 1 == width ? cell + 1 - width : cell + 1;
        // Alpha 128 beside alpha 64 is stored as 0x00400080.
        levels[cell] = std::uint32_t(bytes[4 * cell + 3]) | std::uint32_t(bytes[4 * next + 3]) << 16;
    }
    return levels;
}

// The picture's levels for every row of the picture, already interpolated across: for picture row
// r and pixel x, level(r, x0) * (128 - w) + level(r, x0 + 1) * w, from the neighbour levels.
void levelsAcrossPlain(const std::uint32_t* neighbours, const std::int32_t* cells,
                       const std::uint32_t* weights, int from, int count, std::uint16_t* out) {
    for (int x = from; x < count; ++x) {
        const std::uint32_t pair = neighbours[cells[x]];
        // The weights add up to 128, so the sum is at most 255 * 128 = 32640 and fits 16 bits.
        // Levels 128 and 64 with w = 32 give 128 * 96 + 64 * 32 = 14336, which is 112 * 128.
        out[x] = std::uint16_t((pair & 0xffff) * (weights[x] & 0xffff) + (pair >> 16) * (weights[x] >> 16));
    }
}

#ifdef QVT_AVX2_KERNELS
// Eight pixels' levels: each one's two neighbour levels read at once and weighed.
__attribute__((target("avx2"))) inline __m256i weighedNeighbours(const std::uint32_t* neighbours,
                                                                 const std::int32_t* cells,
                                                                 const std::uint32_t* weights) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
    const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(neighbours), index, 4);
    // Multiplies the 16-bit halves pairwise and adds each pair, which is why levels and weights
    // share one layout: left neighbour low, right neighbour high.
    return _mm256_madd_epi16(pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
}

__attribute__((target("avx2"))) void levelsAcrossAvx2(const std::uint32_t* neighbours,
                                                      const std::int32_t* cells, const std::uint32_t* weights,
                                                      int count, std::uint16_t* out) {
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i first = weighedNeighbours(neighbours, cells + x, weights + x);
        const __m256i next = weighedNeighbours(neighbours, cells + x + 8, weights + x + 8);
        // The pack works within each 128-bit half and leaves the quarters as first, next, first,
        // next; 0xd8 swaps the middle two to restore pixel order.
        const __m256i levels = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, next), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), levels);
    }
    // Finishes the up to 15 pixels that don't fill a block.
    levelsAcrossPlain(neighbours, cells, weights, x, count, out);
}
#endif

std::vector<std::uint16_t> levelsAcrossEveryRow(const Bitmap& picture,
                                                const std::vector<std::uint32_t>& neighbours,
                                                const PictureSampling& across, int width) {
    const auto count = static_cast<std::size_t>(width);
    std::unique_ptr<std::int32_t[]> cells(new std::int32_t[count]);
    std::unique_ptr<std::uint32_t[]> weights(new std::uint32_t[count]);
    for (int x = 0; x < width; ++x) {
        // Cells and weights depend only on the column, so they are worked out once and shared by
        // all the picture's rows.
        cells[std::size_t(x)] = across.cell(x, picture.width);
        const auto w = std::uint32_t(across.weight(x));
        weights[std::size_t(x)] = (128 - w) | w << 16;
    }
    std::vector<std::uint16_t> levels(std::size_t(picture.height) * count);
    for (int row = 0; row < picture.height; ++row) {
        const std::uint32_t* rowNeighbours = &neighbours[std::size_t(row) * std::size_t(picture.width)];
        std::uint16_t* out = &levels[std::size_t(row) * count];
#ifdef QVT_AVX2_KERNELS
        if (hasAvx2()) {
            levelsAcrossAvx2(rowNeighbours, cells.get(), weights.get(), width, out);
            continue;
        }
#endif
        levelsAcrossPlain(rowNeighbours, cells.get(), weights.get(), 0, width, out);
    }
    return levels;
}

// One row's picture levels seen through the mask: the two picture rows' interpolated levels
// blended down with the row's weight, then multiplied by the mask byte.
void maskedLevelsPlain(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight,
                       std::uint32_t mask, int from, int count, std::uint8_t* out) {
    for (int x = from; x < count; ++x) {
        // Both weight pairs add up to 128, and 128 * 128 is 2 to the 14th, so the shift takes off
        // both scales at once. The largest sum, 32640 * 128, comes out as 255.
        const std::uint32_t level = (upper[x] * (128 - weight) + lower[x] * weight) >> 14;
        out[x] = std::uint8_t(multiplyBytes(level, mask));
    }
}

#ifdef QVT_AVX2_KERNELS
__attribute__((target("avx2"))) void maskedLevelsAvx2(const std::uint16_t* upper, const std::uint16_t* lower,
                                                      std::uint32_t weight, std::uint32_t mask, int count,
                                                      std::uint8_t* out) {
    // Each upper and lower level side by side, weighed and summed in one step.
    const __m256i weights = _mm256_set1_epi32(int(weight << 16 | (128 - weight)));
    // The mask must be at most 255: the largest product, 255 * 255 = 65025, then still fits an
    // unsigned 16-bit lane.
    const __m256i maskLanes = _mm256_set1_epi16(short(mask));
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        const __m256i first =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(up, low), weights), 14);
        const __m256i second =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(up, low), weights), 14);
        // Unpacking and packing both work within each half, so the levels come back in order.
        const __m256i levels = _mm256_packus_epi32(first, second);
        const __m256i masked = bytesOfUnits(_mm256_mullo_epi16(levels, maskLanes));
        // Packing a register with itself repeats each half's eight bytes; 0x08 brings quarters 0
        // and 2 together as the sixteen wanted.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(masked, masked), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
        // Steps back so the last block ends exactly at count. For 40 pixels, x goes from 16 to 8
        // and the loop's increment makes it 24, covering 24 to 39. The overlap is written twice
        // with the same values, so the plain loop only has work when count is below 16.
        if (x + 16 < count && x + 32 > count) x = count - 32;
    }
    maskedLevelsPlain(upper, lower, weight, mask, x, count, out);
}
#endif

void maskedLevels(const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight,
                  std::uint32_t mask, int count, std::uint8_t* out) {
#ifdef QVT_AVX2_KERNELS
    if (hasAvx2()) return maskedLevelsAvx2(upper, lower, weight, mask, count, out);
#endif
    maskedLevelsPlain(upper, lower, weight, mask, 0, count, out);
}

}  // namespace

int PictureSampling::cell(int pixel, int modulus) const {
    // The shift rounds down for negative samples too: -32768, half a pixel before the picture,
    // falls in cell -1, which wraps to the last one, with weight 64.
    return positiveModulo(at(pixel) >> 16, modulus);
}

bool isGreyPicture(const std::shared_ptr<const Bitmap>& picture) {
    return picture && !neighbourLevels(picture).empty();
}

GlassNoise& GlassNoise::forThisThread() {
    thread_local GlassNoise noise;
    return noise;
}

bool GlassNoise::use(const std::shared_ptr<const Bitmap>& picture, const PictureSampling& across,
                     std::uint32_t mask, int width) {
    // The place down the picture isn't part of the key, so glasses at different heights share the
    // kept rows.
    if (picture_ && picture == picture_ && across.first == across_.first && across.step == across_.step &&
        mask == mask_ && width == width_) {
        return true;
    }
    // Reset before the checks, so after a refusal picture_ is null and the next call can't match
    // the old state.
    picture_ = nullptr;
    kept_ = 0;
    rows_.clear();
    if (!isGreyPicture(picture) || width <= 0) return false;
    picture_ = picture;
    across_ = across;
    mask_ = mask;
    width_ = width;
    levelsAcross_ = levelsAcrossEveryRow(*picture, neighbourLevels(picture), across, width);
    // One slot for each of the 128 weights between a picture row and the next: a picture 64 high
    // has 8192 places.
    keptAt_.assign(std::size_t(picture->height) * 128, -1);
    return true;
}

int GlassNoise::placeOf(std::int64_t position) const {
    // Drops nine of the sixteen fraction bits. A position of 3.25, stored as 212992, becomes 416 =
    // 3 * 128 + 32: cell 3, weight 32.
    return positiveModulo(position >> 9, picture_->height * 128);
}

const std::uint16_t* GlassNoise::levelsAcross(int cell) const {
    // Callers pass the cell after the last when blending at the bottom edge; the modulo wraps it
    // to the top row.
    return &levelsAcross_[std::size_t(cell % picture_->height) * std::size_t(width_)];
}

const std::uint8_t* GlassNoise::row(std::int64_t position) {
    const int place = placeOf(position);
    std::int32_t& kept = keptAt_[std::size_t(place)];
    const auto width = std::size_t(width_);
    if (kept < 0) {
        // The slot keeps an index, not a pointer, because growing rows_ may move the rows already
        // there. For the same reason a returned pointer lasts only until the next call.
        kept = std::int32_t(kept_++);
        rows_.resize(kept_ * width);
        maskedLevels(levelsAcross(place >> 7), levelsAcross((place >> 7) + 1), std::uint32_t(place & 127),
                     mask_, width_, &rows_[std::size_t(kept) * width]);
    }
    return &rows_[std::size_t(kept) * width];
}

std::uint32_t GlassNoise::levelAt(std::int64_t position, int column) const {
    // Repeats the plain loop's blend for one column straight from the interpolated rows, so the
    // row need not be kept. The column must lie within the width given to use().
    const int place = placeOf(position);
    const auto weight = std::uint32_t(place & 127);
    return (levelsAcross(place >> 7)[column] * (128 - weight) +
            levelsAcross((place >> 7) + 1)[column] * weight) >>
           14;
}

}  // namespace qvt::host
