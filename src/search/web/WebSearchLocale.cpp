/*
 * Turns the language variables of the environment into tags in order of preference. splitList cuts
 * a value at its colons and languageTag converts each name or drops it; the first tag left also
 * supplies the language code.
 */
#include "search/web/WebSearchLocale.h"

#include <string_view>

#include "platform/Runtime.h"

namespace qvt {

namespace {

// "en_GB.UTF-8@euro" -> "en-GB"; nothing for the C locale.
std::optional<std::string> languageTag(std::string_view posixName) {
    posixName = posixName.substr(0, posixName.find_first_of(".@"));
    if (posixName.empty() || posixName == "C" || posixName == "POSIX") return std::nullopt;
    std::string tag(posixName);
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    return tag;
}

std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> tags;
    while (!text.empty()) {
        auto colon = text.find(':');
        // Empty names give no tag, so "en_GB::de" yields "en-GB" and "de".
        if (auto tag = languageTag(text.substr(0, colon))) tags.push_back(*tag);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return tags;
}

}  // namespace

WebSearchLocale WebSearchLocale::fromEnvironment(const Runtime& runtime) {
    WebSearchLocale locale;
    if (auto list = runtime.environment("LANGUAGE")) locale.preferredLanguages = splitList(*list);
    // Tests the parsed list, not the variable: LANGUAGE=C names no language and so falls through
    // to LANG.
    if (locale.preferredLanguages.empty()) {
        if (auto lang = runtime.environment("LANG")) locale.preferredLanguages = splitList(*lang);
    }
    if (!locale.preferredLanguages.empty()) {
        const std::string& first = locale.preferredLanguages.front();
        // "en-GB" gives "en"; a tag without a hyphen is taken whole.
        locale.languageCode = first.substr(0, first.find('-'));
    }
    return locale;
}

}  // namespace qvt
