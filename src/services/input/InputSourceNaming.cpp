/*
 * Turns platform input source records into named, labelled entries and orders them, using ICU for
 * text, language names and collation. The constructor fixes a locale and a collator, which
 * languageName and sort then share. makeSource settles the name first, then the detail, then the
 * two labels, since each step uses the earlier ones. The label rules are static and do not depend
 * on the user's locale.
 */
#include "services/input/InputSourceNaming.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "foundation/encoding/IcuText.h"

namespace qvt {

namespace {

// The root locale keeps labels the same for every user; Turkish rules, for instance, would turn
// "hi" into "Hİ".
std::string upper(std::string_view text) {
    return toUTF8(toUnicode(text).toUpper(icu::Locale::getRoot()));
}

// Runs of letters and digits, in order.
std::vector<std::u32string> words(std::string_view text) {
    std::vector<std::u32string> found;
    std::u32string current;
    int32_t i = 0;
    auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves i past the character and sets c negative for ill-formed UTF-8, so bad
        // bytes separate words just as punctuation does.
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c >= 0 && u_isalnum(c)) {
            current.push_back(static_cast<char32_t>(c));
        } else if (!current.empty()) {
            found.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            current.clear();
        }
    }
    if (!current.empty()) found.push_back(std::move(current));
    return found;
}

std::string utf8(const std::u32string& text) {
    icu::UnicodeString unicode;
    for (char32_t c : text) unicode.append(static_cast<UChar32>(c));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// Steps shared by the short name and the short detail: the first short word, else the first four
// letters and digits.
std::optional<std::string> labelFromName(const std::string& name) {
    auto pieces = words(name);
    // Size counts code points, and the first word of one to four wins even after longer ones:
    // "Swiss ABC" gives "ABC".
    for (const auto& word : pieces)
        if (word.size() < 5) return upper(utf8(word));
    // Every word left here has at least five characters, so the four kept come from the first:
    // "Hiragana" gives "HIRA". Only a name without letters or digits leaves this empty.
    std::u32string kept;
    for (const auto& word : pieces) kept += word;
    if (kept.empty()) return std::nullopt;
    return upper(utf8(kept.substr(0, 4)));
}

// The pieces are views into `text`, so the caller's string must outlive them. Doubled, leading and
// trailing separators add nothing: "a..b." gives "a" and "b".
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        auto at = text.find(separator);
        auto piece = text.substr(0, at);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

icu::Locale localeFor(const std::string& identifier) {
    // "en_US.UTF-8" and "en-US" alike.
    auto base = identifier.substr(0, identifier.find_first_of(".@"));
    // Language tags use hyphens: "en_US.UTF-8" has become "en_US" by now and turns into "en-US".
    std::replace(base.begin(), base.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    auto locale = icu::Locale::forLanguageTag(base, status);
    if (U_FAILURE(status) || locale.isBogus() || base.empty() || base == "C" || base == "POSIX")
        return icu::Locale("en");
    return locale;
}

}  // namespace

struct InputSourceNaming::Impl {
    icu::Locale locale;
    std::unique_ptr<icu::Collator> collator;
};

InputSourceNaming::InputSourceNaming(const std::string& localeIdentifier) : impl_(std::make_unique<Impl>()) {
    impl_->locale = localeFor(localeIdentifier);
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator.reset(icu::Collator::createInstance(impl_->locale, status));
    if (U_FAILURE(status) || !impl_->collator) {
        // ICU functions do nothing when handed a failed status, so it is reset before the second
        // attempt.
        status = U_ZERO_ERROR;
        impl_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Case-insensitive, but accents still count, as a localized case-insensitive comparison does.
    if (impl_->collator) impl_->collator->setStrength(icu::Collator::SECONDARY);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
InputSourceNaming::~InputSourceNaming() = default;

std::optional<std::string> InputSourceNaming::languageName(const std::string& languageCode) const {
    UErrorCode status = U_ZERO_ERROR;
    auto language = icu::Locale::forLanguageTag(languageCode, status);
    // A tag such as "und" parses but carries no language, which leaves this code empty.
    if (U_FAILURE(status) || language.isBogus() || std::string(language.getLanguage()).empty())
        return std::nullopt;
    icu::UnicodeString display;
    language.getDisplayLanguage(impl_->locale, display);
    std::string name;
    display.toUTF8String(name);
    // ICU answers the code itself when it has no name for the language.
    if (name.empty() || name == language.getLanguage()) return std::nullopt;
    return name;
}

std::optional<LanguageInputSource> InputSourceNaming::makeSource(const InputSourceRecord& record) const {
    if (!record.id || record.id->empty()) return std::nullopt;
    if (record.isEnabled == false) return std::nullopt;
    auto localizedName = record.localizedName.value_or(*record.id);
    std::optional<std::string> firstLanguage;
    if (!record.languages.empty()) firstLanguage = record.languages.front();
    LanguageInputSource source;
    source.id = *record.id;
    auto language = firstLanguage ? languageName(*firstLanguage) : std::nullopt;
    source.name = language.value_or(localizedName);
    // The detail is kept only where it adds something to the name. In English, first language "en"
    // with the localised name "ABC" gives name "English", detail "ABC" and short name "EN".
    if (localizedName != source.name) source.detail = localizedName;
    source.shortName = shortName(firstLanguage, localizedName);
    source.shortDetail = shortDetail(source.id, source.detail);
    return source;
}

void InputSourceNaming::sort(std::vector<LanguageInputSource>& sources) const {
    auto& collator = impl_->collator;
    std::sort(sources.begin(), sources.end(),
              [&](const LanguageInputSource& a, const LanguageInputSource& b) {
                  UErrorCode status = U_ZERO_ERROR;
                  // Equal names, or no collator at all, fall through to the ids, so entries with
                  // different ids still get a definite order.
                  auto order = collator ? collator->compareUTF8(a.name, b.name, status) : UCOL_EQUAL;
                  if (order != UCOL_EQUAL && U_SUCCESS(status)) return order == UCOL_LESS;
                  return a.id < b.id;
              });
}

std::string InputSourceNaming::shortName(const std::optional<std::string>& firstLanguage,
                                         const std::string& localizedName) {
    if (firstLanguage) {
        // Only the primary subtag is used: "zh-Hans" gives "ZH".
        auto pieces = nonEmptyPieces(*firstLanguage, '-');
        if (!pieces.empty()) return upper(pieces.front());
    }
    return labelFromName(localizedName).value_or("??");
}

std::optional<std::string> InputSourceNaming::shortDetail(const std::string& id,
                                                          const std::optional<std::string>& detail) {
    auto pieces = nonEmptyPieces(id, '.');
    if (!pieces.empty()) {
        auto last = pieces.back();
        // Counts code points rather than bytes, so non-Latin pieces are measured fairly.
        // "com.apple.keylayout.US" gives "US"; "German" has six and leaves the choice to the
        // detail.
        auto characters = toUnicode(last).countChar32();
        if (characters >= 1 && characters <= 4) return upper(last);
    }
    if (detail) return labelFromName(*detail);
    return std::nullopt;
}

}  // namespace qvt
