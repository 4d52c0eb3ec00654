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

// The source pixels under one target pixel and how much of each it covers (weights sum to 1).
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(int source, int target) {
    std::vector<Span> result(static_cast<std::size_t>(target));
    const double ratio = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double from = i * ratio;
        const double to = std::min((i + 1) * ratio, static_cast<double>(source));
        Span& span = result[i];
        span.first = static_cast<int>(std::floor(from));
        const int last = std::min(static_cast<int>(std::ceil(to)), source) - 1;
        for (int k = span.first; k <= last; ++k) {
            const double covered = std::min(to, k + 1.0) - std::max(from, static_cast<double>(k));
            span.weights.push_back(static_cast<float>(covered / ratio));
        }
    }
    return result;
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// The bulk of scaling. Blocks of a fixed length, and pointers promised not to alias (bytes may alias
// anything otherwise), let the compiler turn the inner loop into vector instructions.
void accumulateRow(float* __restrict sum, const std::uint8_t* __restrict source, float weight,
                   std::size_t count) {
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t j = 0; j < kBlock; ++j) sum[i + j] += weight * static_cast<float>(source[i + j]);
    }
    for (; i < count; ++i) sum[i] += weight * static_cast<float>(source[i]);
}

CapturedImage averageDown(const CapturedImage& image, int width, int height) {
    const std::vector<Span> columns = spans(image.width, width);
    const std::vector<Span> rows = spans(image.height, height);
    const std::size_t sourceRow = static_cast<std::size_t>(image.width) * kBytesPerPixel;
    std::vector<float> accumulated(sourceRow);
    CapturedImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::uint8_t* target = out.rgba.data();
    for (const Span& row : rows) {
        // Rows first: each source row is read once into the target row's running sum.
        std::fill(accumulated.begin(), accumulated.end(), 0.0f);
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            const std::uint8_t* source = image.rgba.data() + (row.first + k) * sourceRow;
            const float weight = row.weights[k];
            accumulateRow(accumulated.data(), source, weight, sourceRow);
        }
        for (const Span& column : columns) {
            float sum[4] = {0, 0, 0, 0};
            const float* pixel = accumulated.data() + static_cast<std::size_t>(column.first) * kBytesPerPixel;
            for (float weight : column.weights) {
                for (int c = 0; c < 4; ++c) sum[c] += weight * pixel[c];
                pixel += kBytesPerPixel;
            }
            for (int c = 0; c < 4; ++c) *target++ = toByte(sum[c]);
        }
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
    // One cheap filter instead of trying all five on every row; window pictures are mostly flat.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * kBytesPerPixel;
    for (int y = 0; y < image.height; ++y) {
        unpremultiplyRow(image.rgba.data() + y * rowBytes, row.data(), image.width);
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
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * kBytesPerPixel);
    if (!encode(image, bytes, row)) return std::nullopt;
    return bytes;
}

}  // namespace qvt
