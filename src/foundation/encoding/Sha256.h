// The SHA-256 digest of bytes, for the short stable identifiers made from notification fields and
// file names.
//
//   std::array<std::uint8_t, 32> digest = sha256("abc");
//
// Small enough to keep a cryptographic library out of the program. A plain function; no thread
// affinity.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qvt {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace qvt
