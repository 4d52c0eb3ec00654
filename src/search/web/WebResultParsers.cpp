/*
 * Reads hits out of result pages with regular expressions, not from a parsed tree. The parsers for
 * the engines differ in their row pattern and in how they read a link and a title; parseRows does
 * the filtering, the removal of duplicates and the cut. Titles end in cleanText, which decodes and
 * tidies them. The page tests search the same HTML for tell-tale phrases.
 */
#include "search/web/WebResultParsers.h"

#include <functional>
#include <unordered_set>

#include "foundation/encoding/UnicodeText.h"
#include "foundation/webview/ParsedURL.h"
#include "search/web/HTMLText.h"
#include "search/web/PagePattern.h"
#include "search/web/WebLink.h"

namespace qvt {

namespace {

const PagePattern& googleRow() {
    static const PagePattern pattern(R"re(<a href="/url\?q=([^&"]+)[^"]*"[^>]*>(.*?)</a>)re");
    return pattern;
}
const PagePattern& duckDuckGoRow() {
    static const PagePattern pattern(R"re(<a[^>]*class="result__a"[^>]*href="([^"]+)"[^>]*>(.*?)</a>)re");
    return pattern;
}
// The lazy gaps may span lines and end at the nearest link, then at the nearest title div after
// it.
const PagePattern& braveRow() {
    static const PagePattern pattern(
        R"re(<div class="snippet[^>]*data-type="web"[^>]*>.*?<a href="([^"]+)"[^>]*>.*?<div class="title[^>]*">(.*?)</div>)re");
    return pattern;
}
const PagePattern& anyTag() {
    static const PagePattern pattern("<[^>]+>");
    return pattern;
}
const PagePattern& whitespaceRun() {
    static const PagePattern pattern(R"re(\s+)re");
    return pattern;
}

using LinkReader = std::function<std::string(const std::string& group1)>;
using TitleReader = std::function<std::optional<std::string>(const std::string& group2)>;

std::vector<WebSearchHit> parseRows(const PagePattern& row, std::string_view page, const LinkReader& readLink,
                                    const TitleReader& readTitle) {
    std::vector<WebSearchHit> hits;
    std::unordered_set<std::string> taken;
    row.forEachMatch(page, [&](const PagePattern::Match& match) {
        if (match.groups.size() < 3) return true;
        std::string link = readLink(match.group(1));
        // Returning true skips the row and goes on. Duplicates are judged on the link as read, so
        // two different hrefs that lead to one target count once.
        if (!isWebLink(link) || !taken.insert(link).second) return true;
        std::string title = readTitle(match.group(2)).value_or(std::string());
        if (title.empty()) title = hostOf(link).value_or(link);
        hits.push_back({std::move(title), std::move(link)});
        // False at the 24th hit ends the search, so the rest of a long page is not matched.
        return hits.size() < kMaxHitsPerPage;
    });
    return hits;
}

std::string percentDecodedOrRaw(const std::string& text) {
    return removingPercentEncoding(text).value_or(text);
}

// Tags turn into blanks before the clean-up, so "Fish<br>Chips" becomes "Fish Chips" and not
// "FishChips".
std::optional<std::string> textOfMarkup(const std::string& html) {
    return cleanText(anyTag().replaceAll(html, " "));
}

// Only the page is lower-cased, so markers must be given in lower case.
bool containsAny(std::string_view page, std::initializer_list<std::string_view> markers) {
    const std::string lowered = lowercased(page);
    for (auto marker : markers) {
        if (lowered.find(marker) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Character references are decoded before percent escapes. "https%3A%2F%2Fx.org" gains the scheme
// that isWebLink asks for only in the second step; text that does not decode is kept as it is.
std::vector<WebSearchHit> parseGoogleResults(std::string_view page) {
    return parseRows(
        googleRow(), page,
        [](const std::string& href) { return percentDecodedOrRaw(decodeAttributeValue(href)); },
        googleResultTitle);
}

std::vector<WebSearchHit> parseDuckDuckGoResults(std::string_view page) {
    // The href is only unescaped as HTML: its target is percent-decoded once, where it is unwrapped,
    // so a target's own escapes ("%26" inside its query) stay as they were.
    return parseRows(
        duckDuckGoRow(), page, [](const std::string& href) { return resultURL(decodeAttributeValue(href)); },
        textOfMarkup);
}

std::vector<WebSearchHit> parseBraveResults(std::string_view page) {
    return parseRows(
        braveRow(), page, [](const std::string& href) { return decodeAttributeValue(href); }, textOfMarkup);
}

std::optional<std::string> googleResultTitle(std::string_view innerHTML) {
    static const PagePattern heading("<h3[^>]*>(.*?)</h3>");
    static const PagePattern label(R"re(aria-label="(.*?)")re");
    static const PagePattern block(R"re(<div[^>]*class="BNeawe[^>]*">(.*?)</div>)re");
    // The first pattern that matches decides, even if its text is empty: an empty heading does not
    // lead on to the label, and parseRows then uses the host.
    if (auto text = heading.firstGroup(innerHTML, 1)) return textOfMarkup(*text);
    if (auto text = label.firstGroup(innerHTML, 1)) return cleanText(*text);
    if (auto text = block.firstGroup(innerHTML, 1)) return textOfMarkup(*text);
    return std::nullopt;
}

std::string resultURL(std::string_view link) {
    std::string candidate = link.substr(0, 2) == "//" ? "https:" + std::string(link) : std::string(link);
    if (!schemeOf(candidate)) return std::string(link);
    auto host = hostOf(candidate);
    std::string path = pathOf(candidate);
    if (!host || lowercased(*host).find(kDuckDuckGoDomain) == std::string::npos ||
        (path != "/l/" && path != "/l")) {
        return candidate;
    }
    auto target = queryItemValue(candidate, "uddg");
    // A redirect without a usable target stays a link to the redirect itself.
    if (!target || target->empty()) return candidate;
    return *target;
}

std::string cleanText(std::string_view fragment) {
    std::string trimmed = trimmingWhitespaceAndNewlines(fragment);
    if (trimmed.empty()) return {};
    // Runs are collapsed after decoding because a reference such as "&#10;" can add white space,
    // also at the ends, hence the second trim.
    return trimmingWhitespaceAndNewlines(whitespaceRun().replaceAll(htmlToText(trimmed), " "));
}

bool isGoogleConsentPage(std::string_view page) {
    return containsAny(page, {kGoogleConsentHost, "before you continue to google search"});
}

bool isGoogleJavaScriptPage(std::string_view page) {
    return containsAny(page, {"/httpservice/retry/enablejs", "enable javascript",
                              "if you're having trouble accessing google search"});
}

bool isGoogleUnusualTrafficPage(std::string_view page) {
    return containsAny(page, {"/sorry/", "unusual traffic"});
}

}  // namespace qvt
