#include "taskbar/start/StartAppText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "foundation/encoding/IcuText.h"

namespace qvt {

std::string foldedForContainment(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !composer) return toUTF8(unicode);
    icu::UnicodeString composed = composer->normalize(unicode, status);
    return toUTF8(U_FAILURE(status) ? unicode : composed);
}

std::vector<std::string> splitOnWhitespace(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

}  // namespace qvt
