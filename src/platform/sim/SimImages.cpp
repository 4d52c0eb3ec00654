/*
 * Turns PNG bytes into RGBA pixels, scales them to a square and encodes them again. loadImage
 * reads through files_ and decodes into a SimImage, which callers see only as an Image; drawPNG
 * casts it back, resamples its pixels and encodes the result. An image therefore has to come from
 * loadImage here before drawPNG accepts it. Its pixels stay unchanged after loading, and the state
 * that drawing touches is two atomics, the failure switch and the count of drawings.
 */
#include "platform/sim/SimImages.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/Check.h"

namespace qvt::sim {

namespace {

class SimImage final : public Image {
public:
    explicit SimImage(SimBitmap bitmap) : bitmap_(std::move(bitmap)) {}
    int pixelWidth() const override { return bitmap_.width; }
    int pixelHeight() const override { return bitmap_.height; }
    const SimBitmap& bitmap() const { return bitmap_; }

private:
    SimBitmap bitmap_;
};

// Averages the source pixels each target pixel covers, weighting colour by alpha so that
// transparent pixels lend no colour to their neighbours.
SimBitmap resample(const SimBitmap& source, int size) {
    SimBitmap target{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int ty = 0; ty < size; ++ty) {
        // Source rows from y0 up to but not including y1 fall under target row ty, and columns
        // work the same way. Shrinking 3 columns to 2 gives the ranges 0 to 1 and 1 to 3.
        // Enlarging 2 to 4 would give 0 to 0 for the first column, so the max keeps at least one
        // source pixel in reach and count above zero.
        int y0 = ty * source.height / size;
        int y1 = std::max(y0 + 1, (ty + 1) * source.height / size);
        for (int tx = 0; tx < size; ++tx) {
            int x0 = tx * source.width / size;
            int x1 = std::max(x0 + 1, (tx + 1) * source.width / size);
            std::uint64_t r = 0, g = 0, b = 0, a = 0, count = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    auto p = source.at(x, y);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                    ++count;
                }
            }
            auto i = (static_cast<std::size_t>(ty) * size + tx) * 4;
            // Adding half the divisor rounds to the nearest value. An opaque red pixel averaged
            // with a clear one has r = 65025, a = 255 and count = 2, giving red 255 at alpha 128.
            // Where a is 0 there is nothing to divide by, and the colour keeps the vector's zeros.
            if (a > 0) {
                target.rgba[i] = static_cast<std::uint8_t>((r + a / 2) / a);
                target.rgba[i + 1] = static_cast<std::uint8_t>((g + a / 2) / a);
                target.rgba[i + 2] = static_cast<std::uint8_t>((b + a / 2) / a);
            }
            target.rgba[i + 3] = static_cast<std::uint8_t>((a + count / 2) / count);
        }
    }
    return target;
}

}  // namespace

Result<SimBitmap> SimImages::decodePNG(const std::vector<std::uint8_t>& bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return makeError("decode_failed", "Not a PNG image");
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // The read ends here without png_image_finish_read, so what libpng allocated when it began
        // has to be released by hand.
        png_image_free(&image);
        return makeError("decode_failed", "PNG image too large");
    }
    // Has libpng convert whatever the file holds to this format. It must be set before
    // PNG_IMAGE_SIZE, which derives the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    SimBitmap bitmap{static_cast<int>(image.width), static_cast<int>(image.height),
                     std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, bitmap.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return makeError("decode_failed", "Damaged PNG image");
    }
    return bitmap;
}

Result<std::vector<std::uint8_t>> SimImages::encodePNG(const SimBitmap& bitmap) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width);
    image.height = static_cast<png_uint_32>(bitmap.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only works out the size needed; the second call writes the bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba.data(), 0, nullptr))
        return makeError("encode_failed", "PNG encoding failed");
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, bitmap.rgba.data(), 0, nullptr))
        return makeError("encode_failed", "PNG encoding failed");
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> SimImages::solidPNG(int size, SimBitmap::Pixel colour) {
    SimBitmap bitmap{size, size, {}};
    for (int i = 0; i < size * size; ++i)
        bitmap.rgba.insert(bitmap.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    auto png = encodePNG(bitmap);
    QVT_CHECK(png.ok());
    return std::move(png).value();
}

Result<std::shared_ptr<const Image>> SimImages::loadImage(const std::string& path) {
    // A missing file keeps its "not_found" code and any other read failure becomes "unreadable",
    // both with the original message.
    auto bytes = files_.readFile(path);
    if (!bytes)
        return makeError(bytes.error().code == "not_found" ? "not_found" : "unreadable",
                         bytes.error().message);
    auto bitmap = decodePNG(*bytes);
    if (!bitmap) return bitmap.error();
    return std::shared_ptr<const Image>(std::make_shared<SimImage>(std::move(*bitmap)));
}

Result<std::vector<std::uint8_t>> SimImages::drawPNG(const Image& image, int pixelSize) {
    auto* own = dynamic_cast<const SimImage*>(&image);
    // The cast gives null for an Image of another class, which has no SimBitmap to draw from.
    if (!own || pixelSize <= 0 || pixelSize > kMaxSide || failDrawing_)
        return makeError("draw_failed", "The image could not be drawn");
    auto png = encodePNG(resample(own->bitmap(), pixelSize));
    if (png) ++drawCount_;
    return png;
}

}  // namespace qvt::sim
