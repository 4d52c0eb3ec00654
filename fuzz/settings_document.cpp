// Reads arbitrary bytes as a stored settings document. A document that decodes must encode again and
// decode to the same payload, so whatever the store accepts it can also save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/settings/SettingsPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = qvt::SettingsPayload::decode(text);
    if (!decoded) return 0;
    auto encoded = decoded->encode();
    if (!encoded) std::abort();
    auto again = qvt::SettingsPayload::decode(*encoded);
    if (!again || !(*again == *decoded)) std::abort();
    return 0;
}
