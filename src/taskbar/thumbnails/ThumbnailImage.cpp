#include "taskbar/thumbnails/ThumbnailImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <utility>

namespace qvt {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

std::uint8_t alphaAt(const CapturedImage& image, int x, int y) {
    return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * kBytesPerPixel + 3];
}

bool rowHasContent(const CapturedImage& image, int y, int threshold) {
    for (int x = 0; x < image.width; ++x) {
        if (alphaAt(image, x, y) > threshold) return true;
    }
    return false;
}

struct Box {
    int left, top, right, bottom;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Scans inwards from each edge, so an opaque picture costs a few rows and columns, not every pixel.
std::optional<Box> contentBox(const CapturedImage& image, int threshold) {
    int top = 0;
    while (top < image.height && !rowHasContent(image, top, threshold)) ++top;
    if (top == image.height) return std::nullopt;
    int bottom = image.height - 1;
    while (!rowHasContent(image, bottom, threshold)) --bottom;
    // Pixels between the bounds found so far cannot widen the box, so each row is read only
    // outside them.
    int left = image.width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < left; ++x) {
            if (alphaAt(image, x, y) > threshold) {
                left = x;
                break;
            }
        }
        for (int x = image.width - 1; x > right; --x) {
            if (alphaAt(image, x, y) > threshold) {
                right = x;
                break;
            }
        }
    }
    return Box{left, top, right, bottom};
}

CapturedImage crop(const CapturedImage& image, const Box& box) {
    CapturedImage out{box.width(), box.height(), {}};
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * kBytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * kBytesPerPixel;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* from =
            image.rgba.data() +
            (static_cast<std::size_t>(box.top + y) * image.width + box.left) * kBytesPerPixel;
        std::memcpy(out.rgba.data() + y * rowBytes, from, rowBytes);
    }
    return out;
}

// Scaling works in integers. Each target pixel's weights are the shares of the source pixels it
// covers, in units that add up to exactly one whole, so a solid colour comes out exact. Rows are
// summed first in 16-bit lanes (255 x 256 fits), then columns in 32 bits (255 x 256 x 32768 plus
// rounding fits).
constexpr int kRowWeightBits = 8;
constexpr int kColumnWeightBits = 15;

// The source pixels under one target pixel: from `first`, `count` of them, their weights at
// `offset` in the shared weight list.
struct Span {
    int first = 0;
    int count = 0;
    std::size_t offset = 0;
};

struct Spans {
    std::vector<Span> spans;
    std::vector<std::uint16_t> weights;
};

// In units of 1/target of a source pixel, target pixel i covers [i x source, (i + 1) x source) and
// source pixel k covers [k x target, (k + 1) x target), so every coverage is a whole number. The
// weights are rounded from running totals, which keeps their sum exact.
Spans spansOf(int source, int target, int weightBits) {
    Spans result;
    result.spans.resize(static_cast<std::size_t>(target));
    const std::int64_t s = source;
    const std::int64_t t = target;
    const std::uint64_t unit = std::uint64_t{1} << weightBits;
    for (std::int64_t i = 0; i < t; ++i) {
        const std::int64_t from = i * s;
        const std::int64_t to = from + s;
        Span& span = result.spans[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(from / t);
        span.count = static_cast<int>((to + t - 1) / t) - span.first;
        span.offset = result.weights.size();
        std::int64_t covered = 0;
        std::uint64_t given = 0;
        for (std::int64_t k = span.first; k < span.first + span.count; ++k) {
            covered += std::min(to, (k + 1) * t) - std::max(from, k * t);
            const std::uint64_t total = (static_cast<std::uint64_t>(covered) * unit + s / 2) / s;
            result.weights.push_back(static_cast<std::uint16_t>(total - given));
            given = total;
        }
    }
    return result;
}

// The bulk of scaling. Blocks of a fixed length, and pointers promised not to alias (bytes may alias
// anything otherwise), let the compiler turn these loops into vector instructions.
constexpr std::size_t kBlock = 16;

void setWeightedRow(std::uint16_t* __restrict sum, const std::uint8_t* __restrict source,
                    std::uint16_t weight, std::size_t count) {
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t j = 0; j < kBlock; ++j)
            sum[i + j] = static_cast<std::uint16_t>(weight * source[i + j]);
    }
    for (; i < count; ++i) sum[i] = static_cast<std::uint16_t>(weight * source[i]);
}

void addWeightedRow(std::uint16_t* __restrict sum, const std::uint8_t* __restrict source,
                    std::uint16_t weight, std::size_t count) {
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t j = 0; j < kBlock; ++j)
            sum[i + j] += static_cast<std::uint16_t>(weight * source[i + j]);
    }
    for (; i < count; ++i) sum[i] += static_cast<std::uint16_t>(weight * source[i]);
}

// The four channels of a pixel side by side, so each weight is applied to all of them at once
// (a vector extension that GCC and Clang share).
using Channels = std::uint32_t __attribute__((vector_size(16)));
using Pixel = std::uint8_t __attribute__((vector_size(4)));

// One target row from the weighted sum of its source rows.
void averageColumns(const std::uint16_t* rows, const Spans& columns, std::uint8_t* target) {
    constexpr int kShift = kRowWeightBits + kColumnWeightBits;
    constexpr std::uint32_t kHalf = std::uint32_t{1} << (kShift - 1);
    for (const Span& column : columns.spans) {
        Channels sum = {kHalf, kHalf, kHalf, kHalf};
        const std::uint16_t* from = rows + static_cast<std::size_t>(column.first) * kBytesPerPixel;
        const std::uint16_t* weight = columns.weights.data() + column.offset;
        for (int k = 0; k < column.count; ++k, from += kBytesPerPixel) {
            const Channels channels = {from[0], from[1], from[2], from[3]};
            sum += std::uint32_t{weight[k]} * channels;
        }
        const Pixel pixel = __builtin_convertvector(sum >> kShift, Pixel);
        std::memcpy(target, &pixel, kBytesPerPixel);
        target += kBytesPerPixel;
    }
}

CapturedImage averageDown(const CapturedImage& image, int width, int height) {
    const Spans columns = spansOf(image.width, width, kColumnWeightBits);
    const Spans rows = spansOf(image.height, height, kRowWeightBits);
    const std::size_t sourceRow = static_cast<std::size_t>(image.width) * kBytesPerPixel;
    const std::size_t targetRow = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::vector<std::uint16_t> summed(sourceRow);
    CapturedImage out{width, height, std::vector<std::uint8_t>(targetRow * height)};
    for (int y = 0; y < height; ++y) {
        // Rows first: each source row is read once into the target row's running sum.
        const Span& row = rows.spans[static_cast<std::size_t>(y)];
        const std::uint16_t* weight = rows.weights.data() + row.offset;
        const std::uint8_t* source = image.rgba.data() + static_cast<std::size_t>(row.first) * sourceRow;
        setWeightedRow(summed.data(), source, weight[0], sourceRow);
        for (int k = 1; k < row.count; ++k)
            addWeightedRow(summed.data(), source + k * sourceRow, weight[k], sourceRow);
        averageColumns(summed.data(), columns, out.rgba.data() + y * targetRow);
    }
    return out;
}

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// PNG stores straight alpha; the capture's pixels are premultiplied.
void unpremultiplyRow(const std::uint8_t* from, std::uint8_t* to, int width) {
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
        const unsigned alpha = from[3];
        if (alpha == 255 || alpha == 0) {
            std::memcpy(to, from, 4);
            continue;
        }
        for (int c = 0; c < 3; ++c)
            to[c] = static_cast<std::uint8_t>(std::min(255u, (from[c] * 255u + alpha / 2) / alpha));
        to[3] = static_cast<std::uint8_t>(alpha);
    }
}

// Most rows of a window picture are opaque, and those are the same premultiplied or not.
bool isOpaqueRow(const std::uint8_t* pixels, int width) {
    std::uint8_t all = 255;
    for (int x = 0; x < width; ++x) all &= pixels[x * kBytesPerPixel + 3];
    return all == 255;
}

// libpng reports errors by long jump; nothing with a destructor lives inside this function.
bool encode(const CapturedImage& image, std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendToVector, nullptr);
    // Thumbnails are made while the popup waits for them: speed matters more than a few bytes.
    png_set_compression_level(png, 1);
    // No filtering: trying filters on every row costs more than the bytes it saves, since window
    // pictures are mostly flat and the compressor finds their repeats unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * kBytesPerPixel;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* pixels = image.rgba.data() + y * rowBytes;
        if (isOpaqueRow(pixels, image.width)) {
            png_write_row(png, pixels);
            continue;
        }
        unpremultiplyRow(pixels, row.data(), image.width);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool isWellFormed(const CapturedImage& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    return image.rgba.size() / kBytesPerPixel / static_cast<std::size_t>(image.width) ==
               static_cast<std::size_t>(image.height) &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * kBytesPerPixel;
}

std::optional<CapturedImage> trimTransparentBorders(const CapturedImage& image, int alphaThreshold) {
    if (!isWellFormed(image)) return std::nullopt;
    auto box = contentBox(image, alphaThreshold);
    if (!box) return std::nullopt;
    if (box->width() == image.width && box->height() == image.height) return std::nullopt;
    if (box->width() >= 4 && box->height() >= 4)
        *box = Box{box->left + 1, box->top + 1, box->right - 1, box->bottom - 1};
    return crop(image, *box);
}

CapturedImage scaledToFit(CapturedImage image, std::int64_t maxWidth, std::int64_t maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0 || !isWellFormed(image)) return image;
    const double scale = std::min(
        {static_cast<double>(maxWidth) / image.width, static_cast<double>(maxHeight) / image.height, 1.0});
    const int width = std::max(static_cast<int>(std::floor(scale * image.width)), 1);
    const int height = std::max(static_cast<int>(std::floor(scale * image.height)), 1);
    if (width == image.width && height == image.height) return image;
    return averageDown(image, width, height);
}

std::optional<std::vector<std::uint8_t>> pngData(const CapturedImage& image) {
    if (!isWellFormed(image)) return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * kBytesPerPixel;
    // Room for a picture that compresses well, so the writer seldom has to grow it.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(rowBytes * image.height / 16 + 1024);
    std::vector<std::uint8_t> row(rowBytes);
    if (!encode(image, bytes, row)) return std::nullopt;
    // The bytes stay in the cache; give back what the reservation did not use.
    bytes.shrink_to_fit();
    return bytes;
}

}  // namespace qvt
