// Well-formed UTF-8, as the JSON writer and URL decoding require it.
//
//   if (!isValidUTF8(decoded)) return std::nullopt;
//   std::size_t length = utf8SequenceLength(text, i);   // 0 at a byte that starts no valid sequence
//
// Well-formed means no overlong forms, no surrogates and nothing past U+10FFFF. Plain functions; no
// thread affinity.
#pragma once

#include <cstddef>
#include <string_view>

namespace qvt {

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// True when all of `text` is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

}  // namespace qvt
