// Reads arbitrary bytes as the key file: reading never fails in any other way than refusing the
// file, and the items it keeps are written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/FileKeychain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto items = qvt::host::FileKeychain::decodeItems(text);
    if (!items) return 0;
    auto encoded = qvt::host::FileKeychain::encodeItems(*items);
    if (!encoded) std::abort();
    auto again = qvt::host::FileKeychain::decodeItems(*encoded);
    if (!again || *again != *items) std::abort();
    return 0;
}
