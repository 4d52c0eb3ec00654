// Conversions between UTF-8 text and ICU's strings, for the code that hands text to ICU (case
// mapping, collation, regular expressions). Ill-formed UTF-8 becomes U+FFFD, as ICU reads it.
//
//   icu::UnicodeString title = toUnicode(entry.title);
//   std::string folded = toUTF8(title.foldCase());
//
// Include it from source files only, so ICU's headers stay out of the system's headers.
// Plain functions; no thread affinity.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qvt {

inline icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace qvt
