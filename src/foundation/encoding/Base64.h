// Base64 text of bytes, as icons and pictures cross the bridge.
//
//   std::string text = encodeBase64(png);            // standard alphabet, padded, no line breaks
//   auto bytes = decodeBase64(text);                 // nothing when the text is not base64
//
// Plain functions; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

std::string encodeBase64(std::span<const std::uint8_t> bytes);

// The bytes of padded standard base64 text without whitespace; nothing for any other text.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace qvt
