// ThumbnailURL: the one definition of the URLs that name window thumbnails:
// "rodorovodidodezi://window/<window number>?w=<pixel width>&h=<pixel height>&v=<revision>".
//
//   std::string url = thumbnailURL(4711, 480, 270, 3);
//   auto target = parseThumbnailURL(url);          // {4711, 480, 270}; the revision is not read
//
// The revision makes every new picture a new URL, so a web view never shows one it cached earlier.
// Parsing is strict about the scheme and host, reads the window number from the path (slashes at
// either end ignored, an optional sign, decimal digits, no overflow) and the size from the last "w"
// and "h" query items, both above 0. No state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

inline constexpr std::string_view kThumbnailURLScheme = "rodorovodidodezi";
inline constexpr std::string_view kThumbnailURLHost = "window";

struct ThumbnailURLTarget {
    std::int64_t windowId = 0;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;

    bool operator==(const ThumbnailURLTarget&) const = default;
};

std::string thumbnailURL(std::int64_t windowId, std::int64_t pixelWidth, std::int64_t pixelHeight,
                         std::int64_t revision);

std::optional<ThumbnailURLTarget> parseThumbnailURL(std::string_view url);

// A decimal integer: an optional "+" or "-", then only the digits 0 to 9, within 64 signed bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace qvt
