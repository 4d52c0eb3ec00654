// WebResultParsers: the hits of the three engines' HTML result pages, and the tests for pages that
// block automated searching.
//
//   auto hits = parseDuckDuckGoResults(page);     // at most 24, in page order, links unique
//   if (hits.empty() && isGoogleUnusualTrafficPage(page)) ...
//
// Each parser runs its engine's row expression over the whole page. A row's link is read from
// its href (character references decoded, as a browser does), must be an absolute http or https
// link, and counts once per page (the first row wins); its title is plain text, or the link's
// host (else the link) when the row has none. Pages are untrusted: nothing here trusts their size,
// nesting or content. Plain functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/web/WebSearchHit.h"

namespace qvt {

inline constexpr std::size_t kMaxHitsPerPage = 24;
inline constexpr std::string_view kDuckDuckGoDomain = "duckduckgo.com";
inline constexpr std::string_view kGoogleConsentHost = "consent.google.com";

std::vector<WebSearchHit> parseGoogleResults(std::string_view page);
std::vector<WebSearchHit> parseDuckDuckGoResults(std::string_view page);
std::vector<WebSearchHit> parseBraveResults(std::string_view page);

// The title inside one Google result link: its heading, else its label, else its text block.
std::optional<std::string> googleResultTitle(std::string_view innerHTML);

// A DuckDuckGo link made absolute ("//" gets "https:"), a redirect through DuckDuckGo's "/l/"
// unwrapped to its "uddg" target.
std::string resultURL(std::string_view link);

// Plain text of a fragment: references decoded, markup dropped, white space runs made one blank,
// trimmed.
std::string cleanText(std::string_view fragment);

bool isGoogleConsentPage(std::string_view page);
bool isGoogleJavaScriptPage(std::string_view page);
bool isGoogleUnusualTrafficPage(std::string_view page);

}  // namespace qvt
