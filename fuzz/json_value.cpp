// Reads arbitrary bytes as JSON. Whatever decodes must encode (every decoded value is representable)
// and decode again to an equal value, and its encoding must be stable from then on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/json/JSONValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = qvt::JSONValue::decode(text);
    if (!decoded) return 0;
    auto encoded = decoded->encode();
    if (!encoded) std::abort();
    auto again = qvt::JSONValue::decode(*encoded);
    if (!again) std::abort();
    // NaN cannot be decoded, so every decoded value equals itself and the round trip must too.
    if (!(*again == *decoded)) std::abort();
    auto reencoded = again->encode();
    if (!reencoded || *reencoded != *encoded) std::abort();
    return 0;
}
