/*
 * Turns notification text into comparable keys, ids, bytes and yes-or-no answers. Pure ASCII text
 * is lower-cased and normalised byte by byte, other text through ICU's UTF-16 strings; the two
 * paths must agree, because their results end up in keys that are compared. Content keys are built
 * by lower-casing, normalising and then cutting at a whole cluster. The compiled time patterns,
 * one set per thread, are the state kept between calls. A failing ICU call ends in a plain
 * fallback result instead of an error to the caller.
 */
#include "notifications/NotificationText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "foundation/encoding/IcuText.h"
#include "foundation/encoding/Sha256.h"
#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {

namespace {

// The value 0 to 15, so 'b' and 'B' both give 11; -1 marks a non-digit, which parseHex must test
// before combining two digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The enumerators index both kPatterns and the compiled slots, so their order and number must
// follow those arrays.
enum class TimePattern : std::size_t { clock, shortUnit, wordUnit };

// One compiled pattern per thread: a compiled ICU pattern is immutable, but compiling it each time
// would cost more than the search.
bool searchFinds(TimePattern which, const icu::UnicodeString& text) {
    static constexpr std::array<const char*, 3> kPatterns = {
        R"(^\d{1,2}:\d{2}$)", R"(^\d+\s*[smhd]$)",
        R"(^\d+\s*(min|mins|minute|minutes|hr|hrs|hour|hours|day|days)\b)"};
    // An empty slot means not yet compiled. A failed compilation leaves it empty, so the next call
    // on the thread tries again.
    thread_local std::array<std::unique_ptr<icu::RegexPattern>, 3> compiled;
    auto index = static_cast<std::size_t>(which);
    UErrorCode status = U_ZERO_ERROR;
    if (!compiled[index]) {
        // Only the word units ignore case: "5 Min ago" is found, while "5M" is not.
        std::uint32_t flags = which == TimePattern::wordUnit ? UREGEX_CASE_INSENSITIVE : 0;
        compiled[index].reset(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kPatterns[index]), flags, status));
        if (U_FAILURE(status)) return false;
    }
    // The matcher holds the search position, so each call makes its own. It refers to the text
    // without copying it, so the text must outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled[index]->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return false;
    // find() may match anywhere, so the anchors decide: the first two patterns must cover the
    // whole text, the third only its start. "5 min ago" matches, "in 5 min" does not.
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tab, the line breaks U+000A to U+000D and space: the ASCII members of the white-space set.
bool isAsciiWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The same result as the Unicode path for ASCII text, whose lower-casing and white space need no
// tables; most notification texts take this path.
std::string normaliseAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inSpace = false;
    for (char c : text) {
        if (isAsciiWhitespace(c)) {
            // A run of white space is only remembered here and written before the next visible
            // character. Leading runs are dropped because nothing has been written yet, trailing
            // ones because no character follows: " A \t B " becomes "a b".
            inSpace = !out.empty();
            continue;
        }
        if (inSpace) out += ' ';
        inSpace = false;
        out += asciiLower(c);
    }
    return out.empty() ? std::string("_") : out;
}

}  // namespace

std::string NotificationText::lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string lower(text);
        for (char& c : lower) c = asciiLower(c);
        return lower;
    }
    auto unicode = toUnicode(text);
    // The root locale keeps "I" becoming "i" as on the ASCII path; Turkish rules would give a
    // dotless letter and a different key.
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string NotificationText::normalise(std::string_view text) {
    if (isAscii(text)) return normaliseAscii(text);
    // Trimming has to come before the loop, which, unlike normaliseAscii, would write a space for
    // a leading run.
    std::string trimmed = trimWhitespaceAndNewlines(lowercased(text));
    auto unicode = toUnicode(trimmed);
    icu::UnicodeString collapsed;
    bool inSpace = false;
    for (int32_t i = 0; i < unicode.length();) {
        UChar32 c = unicode.char32At(i);
        // Steps by whole code points, one or two UTF-16 units, so an emoji's surrogate pair is not
        // split.
        i += U16_LENGTH(c);
        if (isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            inSpace = true;
            continue;
        }
        if (inSpace) collapsed.append(static_cast<UChar>(' '));
        inSpace = false;
        collapsed.append(c);
    }
    return collapsed.isEmpty() ? std::string("_") : toUTF8(collapsed);
}

std::string NotificationText::contentKey(const NotificationItem& item) {
    // The application name stands in only when the identifier is absent, not when it is present
    // but empty.
    std::string key = lowercased(item.bundleIdentifier.value_or(item.appName));
    key += '|';
    key += normalise(item.title);
    key += '|';
    key += normalise(item.body);
    // Byte length bounds cluster count from above, so short keys skip the segmentation.
    if (key.size() <= kMaxContentKeyLength) return key;
    // The limit covers the whole key, so a long title leaves less room for the body, and bodies
    // that differ only beyond the cut share a key.
    return prefixClusters(key, kMaxContentKeyLength);
}

std::string NotificationText::prefixClusters(std::string_view text, std::size_t count) {
    auto unicode = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) return std::string(text);
    breaks->setText(unicode);
    int32_t end = breaks->first();
    // `end` stays on the last boundary passed: a count of 2 on "abc" stops at 2 and gives "ab", a
    // count of 0 gives an empty text. Running out of boundaries first means the text is short
    // enough to return as it came.
    for (std::size_t taken = 0; taken < count; ++taken) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) return std::string(text);
        end = next;
    }
    return toUTF8(icu::UnicodeString(unicode, 0, end));
}

std::size_t NotificationText::clusterCount(std::string_view text) {
    auto unicode = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the code points are counted, which is never fewer than the
    // clusters.
    if (U_FAILURE(status) || !breaks) return static_cast<std::size_t>(unicode.countChar32());
    breaks->setText(unicode);
    std::size_t count = 0;
    breaks->first();
    while (breaks->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string NotificationText::hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first, the order parseHex reads back: 0x1b gives '1', then 'b'.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> NotificationText::parseHex(std::string_view text) {
    std::string trimmed = trimWhitespaceAndNewlines(text);
    if (trimmed.empty() || trimmed.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(trimmed.size() / 2);
    for (std::size_t i = 0; i < trimmed.size(); i += 2) {
        int high = hexDigit(trimmed[i]);
        int low = hexDigit(trimmed[i + 1]);
        // One bad digit refuses the whole text; no partial bytes are returned.
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::int64_t> NotificationText::parseRecordNumber(std::string_view text) {
    // The prefix goes before the sign is read, so "rec_-5" gives -5 and "-rec_5" is refused.
    if (text.starts_with("rec_")) text.remove_prefix(4);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // This also refuses a second sign: in "+-5" the plus is already gone, and from_chars would
    // accept the remaining "-5".
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Parsing the digits with their sign keeps INT64_MIN readable and every overflow refused.
    std::string signedDigits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::string NotificationText::sha256Prefix(std::string_view text, std::size_t bytes) {
    const std::array<std::uint8_t, 32> digest = sha256(text);
    // The limit counts digest bytes, not characters: 8 gives 16 characters, and anything above 32
    // gives the full 64.
    return hex(digest.data(), std::min(bytes, digest.size()));
}

bool NotificationText::isTimeLabel(std::string_view text) {
    std::string trimmed = trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return false;
    auto unicode = toUnicode(trimmed);
    if (searchFinds(TimePattern::clock, unicode) || searchFinds(TimePattern::shortUnit, unicode) ||
        searchFinds(TimePattern::wordUnit, unicode)) {
        return true;
    }
    std::string lower = lowercased(trimmed);
    // These words must be the whole label: "Today" counts, "today 5" does not.
    return lower == "now" || lower == "today" || lower == "yesterday";
}

}  // namespace qvt
