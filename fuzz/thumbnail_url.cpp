// Fuzzes the reading of thumbnail URLs, which any page may ask for: it never crashes, and whatever
// it accepts names a positive size and reads back the same from the URL written for it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "taskbar/thumbnails/ThumbnailURL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto target = qvt::parseThumbnailURL(text);
    if (!target) return 0;
    if (target->pixelWidth <= 0 || target->pixelHeight <= 0) std::abort();
    auto again = qvt::parseThumbnailURL(qvt::thumbnailURL(target->windowId, target->pixelWidth, target->pixelHeight, 1));
    if (!again || *again != *target) std::abort();
    return 0;
}
