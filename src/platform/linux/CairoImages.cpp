/*
 * Turns PNG files, or icon containers holding PNGs, into cairo surfaces, and turns such surfaces
 * back into square PNG bytes of a requested size. Loading reads the whole file, finds the PNG
 * bytes in it, checks the size in their header and only then lets cairo decode them through a
 * memory cursor. Drawing accepts only images made by this loader, scales them onto a fresh surface
 * and collects cairo's encoded output in a byte vector. Failures come back as error results with a
 * code and a message.
 */
#include "platform/linux/CairoImages.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>

namespace qvt::host {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kIcnsHeader = 8;  // "icns" and the file length

// Needs at least four bytes. Each byte is widened before its shift, so a high first byte cannot
// land in the sign bit of an int. Bytes 00 00 01 00 give 256.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

bool isPNG(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kPNGSignature &&
           std::memcmp(bytes.data(), kPNGSignature, sizeof kPNGSignature) == 0;
}

// The width and height in a PNG's header, which must come first.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(std::span<const std::uint8_t> png) {
    // Signature (8 bytes) and chunk length (4) put the type at 12, the width at 16 and the height
    // at 20, hence the minimum of 24. The signature itself is left to isPNG.
    if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return std::pair(bigEndian32(png.subspan(16, 4)), bigEndian32(png.subspan(20, 4)));
}

// The largest PNG stored in an icon container: a header, then elements of a four-letter type,
// a big-endian length that counts its own eight header bytes, and the payload.
std::optional<std::span<const std::uint8_t>> largestPNGInIcns(std::span<const std::uint8_t> file) {
    if (file.size() < kIcnsHeader || std::memcmp(file.data(), "icns", 4) != 0) return std::nullopt;
    std::optional<std::span<const std::uint8_t>> best;
    std::uint64_t bestArea = 0;
    std::size_t offset = kIcnsHeader;
    // The offset never passes the end, so this unsigned subtraction cannot wrap.
    while (file.size() - offset >= 8) {
        std::uint32_t length = bigEndian32(file.subspan(offset + 4, 4));
        // A length under 8 would wrap the payload size, and 0 would loop forever. A bad element
        // ends the walk but keeps the best PNG found before it.
        if (length < 8 || length > file.size() - offset) break;
        auto payload = file.subspan(offset + 8, length - 8);
        if (isPNG(payload)) {
            if (auto size = pngSize(payload)) {
                // Widened to 64 bits because 65536 by 65536 would wrap to 0 in 32.
                std::uint64_t area = std::uint64_t(size->first) * size->second;
                // Of equal areas the first wins.
                if (!best || area > bestArea) {
                    best = payload;
                    bestArea = area;
                }
            }
        }
        offset += length;
    }
    // The result is a view into the caller's bytes, which must outlive it.
    return best;
}

struct ReadCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

// Delivers the full length or fails without moving the cursor.
cairo_status_t readFromMemory(void* closure, unsigned char* data, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeToMemory(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Owns one reference to the surface and drops it on destruction; a copy would drop it twice, so
// copying is deleted.
class CairoImage final : public Image {
public:
    explicit CairoImage(cairo_surface_t* surface) : surface_(surface) {}
    ~CairoImage() override { cairo_surface_destroy(surface_); }
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    int pixelWidth() const override { return cairo_image_surface_get_width(surface_); }
    int pixelHeight() const override { return cairo_image_surface_get_height(surface_); }
    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
};

Result<Bytes> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return makeError("not_found", "No readable file at " + path);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return makeError("unreadable", "Could not read " + path);
    return bytes;
}

}  // namespace

Result<std::shared_ptr<const Image>> CairoImages::loadImage(const std::string& path) {
    auto file = readWholeFile(path);
    if (!file) return file.error();
    // A view into `file`, which stays alive until decoding is done.
    std::span<const std::uint8_t> png(*file);
    if (!isPNG(png)) {
        auto embedded = largestPNGInIcns(png);
        if (!embedded) return makeError("decode_failed", "Not a PNG image or an icon file with one: " + path);
        png = *embedded;
    }
    auto size = pngSize(png);
    if (!size || size->first == 0 || size->second == 0)
        return makeError("decode_failed", "Damaged PNG image: " + path);
    // Compared unsigned, so a huge header value cannot turn negative and slip under the limit.
    if (size->first > std::uint32_t(kMaxSide) || size->second > std::uint32_t(kMaxSide))
        return makeError("decode_failed", "Image too large: " + path);
    ReadCursor cursor{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromMemory, &cursor);
    // On failure cairo returns an error surface, not null, and it still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string reason = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return makeError("decode_failed", "Damaged PNG image: " + path + " (" + reason + ")");
    }
    return std::shared_ptr<const Image>(std::make_shared<CairoImage>(surface));
}

Result<std::vector<std::uint8_t>> CairoImages::drawPNG(const Image& image, int pixelSize) {
    auto* own = dynamic_cast<const CairoImage*>(&image);
    if (!own || pixelSize <= 0 || pixelSize > kMaxSide)
        return makeError("draw_failed", "The image could not be drawn");
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelSize, pixelSize);
    cairo_t* context = cairo_create(target);
    // Each axis has its own factor, so a 100 by 50 image drawn at 200 is scaled by 2 and 4 and
    // stretched to a square. The scale has to precede the source, which is fixed to the
    // transformation in force when it is set.
    cairo_scale(context, double(pixelSize) / own->pixelWidth(), double(pixelSize) / own->pixelHeight());
    cairo_set_source_surface(context, own->surface(), 0, 0);
    cairo_pattern_t* source = cairo_get_source(context);
    cairo_pattern_set_filter(source, CAIRO_FILTER_BEST);
    // Without padding, the filter would blend the edge pixels with transparency beyond the image.
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context);
    // A context keeps its first error, so one check covers the drawing calls above, made before
    // the context goes away.
    cairo_status_t drawn = cairo_status(context);
    cairo_destroy(context);
    cairo_surface_flush(target);
    Bytes png;
    cairo_status_t written = drawn == CAIRO_STATUS_SUCCESS
                                 ? cairo_surface_write_to_png_stream(target, writeToMemory, &png)
                                 : drawn;
    cairo_surface_destroy(target);
    if (drawn != CAIRO_STATUS_SUCCESS) return makeError("draw_failed", cairo_status_to_string(drawn));
    if (written != CAIRO_STATUS_SUCCESS) return makeError("encode_failed", cairo_status_to_string(written));
    return png;
}

}  // namespace qvt::host
