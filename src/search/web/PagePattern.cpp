/*
 * Compiles an expression once and runs it over UTF-16 copies of the text, handing results back as
 * UTF-8. Each call makes its own matcher, so concurrent calls share only the immutable pattern.
 * firstGroup is forEachMatch stopped after one match.
 */
#include "search/web/PagePattern.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "foundation/encoding/IcuText.h"

namespace qvt {

namespace {

// Match-engine steps per search before it gives up, in ICU's units (roughly milliseconds).
constexpr int32_t kSearchTimeLimit = 2000;

}  // namespace

struct PagePattern::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;

    // The matcher refers to `text` without copying it, so the caller's string must outlive the
    // matcher. Null when ICU cannot make one.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> made(pattern->matcher(text, status));
        if (U_FAILURE(status)) return nullptr;
        made->setTimeLimit(kSearchTimeLimit, status);
        return made;
    }
};

PagePattern::PagePattern(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        toUnicode(pattern), UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL, parseError, status));
    // On failure pattern_ stays null, which the matching methods test before they use it.
    if (U_SUCCESS(status) && compiled) pattern_ = std::make_unique<Compiled>(Compiled{std::move(compiled)});
}

// Defined here because unique_ptr needs the complete Compiled type to delete it.
PagePattern::~PagePattern() = default;

void PagePattern::forEachMatch(std::string_view text,
                               const std::function<bool(const Match&)>& onMatch) const {
    if (!pattern_) return;
    const icu::UnicodeString unicode = toUnicode(text);
    auto matcher = pattern_->matcher(unicode);
    if (!matcher) return;
    const int32_t groupCount = matcher->groupCount();
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match match;
        // ICU's count leaves out the whole match, hence "<=": two groups give entries 0, 1 and 2.
        for (int32_t g = 0; g <= groupCount; ++g) {
            int32_t start = matcher->start(g, status);
            // A group that took no part starts at -1. Its empty entry keeps later groups at their
            // own index, and the reset status lets the search go on.
            if (U_FAILURE(status) || start < 0) {
                match.groups.emplace_back();
                status = U_ZERO_ERROR;
                continue;
            }
            match.groups.emplace_back(toUTF8(unicode.tempSubStringBetween(start, matcher->end(g, status))));
        }
        if (!onMatch(match)) return;
    }
}

std::optional<std::string> PagePattern::firstGroup(std::string_view text, std::size_t group) const {
    std::optional<std::string> found;
    forEachMatch(text, [&](const Match& match) {
        if (group < match.groups.size()) found = match.groups[group];
        return false;
    });
    return found;
}

std::string PagePattern::replaceAll(std::string_view text, std::string_view replacement) const {
    if (!pattern_) return std::string(text);
    const icu::UnicodeString unicode = toUnicode(text);
    auto matcher = pattern_->matcher(unicode);
    if (!matcher) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // Quoted so that "$" and "\" in the replacement are taken literally.
    icu::UnicodeString literal = toUnicode(replacement);
    // Backslashes go first. In the other order the one added before "$" would be doubled, and "$1"
    // would end up as a live group reference again.
    literal.findAndReplace("\\", "\\\\");
    literal.findAndReplace("$", "\\$");
    icu::UnicodeString replaced = matcher->replaceAll(literal, status);
    // A search that fails midway, as at the time limit, returns the text unchanged and not half
    // replaced.
    if (U_FAILURE(status)) return std::string(text);
    return toUTF8(replaced);
}

}  // namespace qvt
