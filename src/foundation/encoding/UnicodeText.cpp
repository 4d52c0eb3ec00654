#include "foundation/encoding/UnicodeText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>

#include "foundation/encoding/IcuText.h"

namespace qvt {

namespace {

// Decodes one code point at `at` and reports its length; ill-formed bytes count as one byte each.
UChar32 codePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    int32_t offset = static_cast<int32_t>(at);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    length = static_cast<std::size_t>(offset) - at;
    return c;
}

bool isWhitespace(UChar32 c) {
    return c >= 0 && u_isUWhiteSpace(c);
}

// The user's locale for collation; the C locale ("en_US_POSIX" to ICU) orders by code point,
// capitals first, which no user means by alphabetical, so it gets the root order instead.
icu::Locale collationLocale() {
    const icu::Locale& user = icu::Locale::getDefault();
    if (std::strcmp(user.getVariant(), "POSIX") == 0) return icu::Locale::getRoot();
    return user;
}

// A collator per thread: ICU collators are not safe to share across threads while comparing.
const icu::Collator* collator() {
    thread_local std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(collationLocale(), status));
        if (U_FAILURE(status)) made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (made) made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    return instance.get();
}

}  // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!isWhitespace(codePointAt(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        std::size_t length = 0;
        bool isBlank = isWhitespace(codePointAt(text, at, length));
        at += length;
        if (!isBlank) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    const icu::Collator* instance = collator();
    if (!instance) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result =
        instance->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return static_cast<int>(result);
}

}  // namespace qvt
