// Reads arbitrary bytes as the stored tray layout: decoding never fails in any other way than an
// error, and a layout it reads encodes and decodes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "taskbar/tray/TrayLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto layout = qvt::decodeTrayLayout(text);
    if (!layout) return 0;
    auto encoded = qvt::encodeTrayLayout(*layout);
    if (!encoded) std::abort();
    auto again = qvt::decodeTrayLayout(*encoded);
    if (!again || *again != *layout) std::abort();
    return 0;
}
