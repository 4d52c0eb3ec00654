// Reads arbitrary bytes as the stored pins: decoding never fails in any other way than an error,
// and the pins it keeps encode and decode back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "taskbar/apps/PinnedApp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = qvt::decodePinnedApps(text);
    if (!decoded) return 0;
    auto encoded = qvt::encodePinnedApps(decoded->pins);
    if (!encoded) return 0;
    auto again = qvt::decodePinnedApps(*encoded);
    if (!again || again->pins != decoded->pins || again->skippedElements != 0) std::abort();
    return 0;
}
