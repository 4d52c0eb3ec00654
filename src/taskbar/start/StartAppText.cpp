/*
 * Produces the comparison key for name matching by folding case and then composing, falling back
 * to the folded text if ICU fails.
 */
#include "taskbar/start/StartAppText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "foundation/encoding/IcuText.h"

namespace qvt {

std::string foldedForContainment(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // Folding precedes composition because it can itself yield decomposed sequences.
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !composer) return toUTF8(unicode);
    icu::UnicodeString composed = composer->normalize(unicode, status);
    return toUTF8(U_FAILURE(status) ? unicode : composed);
}

}  // namespace qvt
