/*
 * Text is walked by code point with ICU's UTF-8 macros, and one predicate decides what counts as
 * white space for trimming and splitting alike. The macros give a negative value for ill-formed
 * bytes, which is tested before the predicate sees it.
 */
#include "foundation/encoding/UnicodeWhitespace.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qvt {

bool isWhitespaceOrNewline(char32_t c) {
    // These are control characters to ICU, not separators, so the category test below would miss
    // them.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return std::string(trimmedWhitespaceAndNewlines(text));
}

// The result points into the caller's bytes and is valid only as long as they are.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // Stepping back stops at `begin`, so the two scans cannot cross; text of white space alone
        // ends up empty.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::vector<std::string> splitOnWhitespace(std::string_view text) {
    std::vector<std::string> pieces;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    int32_t pieceStart = 0;
    int32_t at = 0;
    while (at < length) {
        int32_t next = at;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // Ill-formed bytes stay part of the piece around them.
        if (c >= 0 && isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            // In "a  b" the first space closes "a" and moves the start to 2; the second finds `at`
            // equal to the start and adds nothing.
            if (at > pieceStart) pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
            pieceStart = next;
        }
        at = next;
    }
    // The last piece has no white space after it to close it.
    if (length > pieceStart) pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

}  // namespace qvt
