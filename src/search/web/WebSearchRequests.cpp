/*
 * Builds a ready GET request from an engine choice, a search key and a locale, without sending it.
 * makeResultPageRequest picks the path and query items by engine and checks the endpoint;
 * joinQuery then encodes the items and acceptLanguageHeader ranks the user's languages. No state
 * is kept between calls.
 */
#include "search/web/WebSearchRequests.h"

#include <utility>

#include "foundation/webview/ParsedURL.h"
#include "search/web/WebLink.h"

namespace qvt {

namespace {

using QueryItems = std::vector<std::pair<std::string_view, std::string>>;

// Values are encoded but names are appended as they stand, so a name must already be URL-safe.
// Items keep their order.
std::string joinQuery(const QueryItems& items) {
    std::string query;
    for (const auto& [name, value] : items) {
        if (!query.empty()) query += '&';
        query += name;
        query += '=';
        query += percentEncodeQueryValue(value);
    }
    return query;
}

}  // namespace

std::string acceptLanguageHeader(const std::vector<std::string>& preferredLanguages) {
    if (preferredLanguages.empty()) return "en-US,en;q=0.9";
    std::string header;
    // Four or more languages are cut to three. The first carries no weight, which HTTP reads as 1;
    // index 1 gives tenths 9 and "0.9", index 2 gives tenths 8 and "0.8".
    const std::size_t count = preferredLanguages.size() >= 4 ? 3 : preferredLanguages.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) header += ',';
        header += preferredLanguages[i];
        if (i >= 1) {
            // Tenths written by hand: "%.1f" would follow the C locale of the process.
            const int tenths = 10 - static_cast<int>(i);
            header += ";q=" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        }
    }
    return header;
}

Result<HTTPRequest> makeResultPageRequest(WebSearchEngine engine, const WebSearchEndpoints& endpoints,
                                          std::string_view key, const WebSearchLocale& locale) {
    std::string url;
    QueryItems items{{"q", std::string(key)}};
    switch (engine) {
        case WebSearchEngine::google:
            url = endpoints.google + "/search";
            items.insert(items.end(), {{"num", "24"},
                                       {"hl", locale.languageCode.value_or("en")},
                                       {"safe", "active"},
                                       {"gbv", "1"},
                                       {"pws", "0"}});
            break;
        case WebSearchEngine::duckDuckGo: url = endpoints.duckDuckGo + "/html/"; break;
        case WebSearchEngine::brave:
            url = endpoints.brave + "/search";
            items.emplace_back("source", "web");
            break;
    }
    // Checked before the query is attached, so the outcome depends on the configured endpoint and
    // not on the searched text.
    if (!isWebLink(url) || !hostOf(url))
        return makeError("bad_url", "The search endpoint is not a web address");
    HTTPRequest request;
    request.method = "GET";
    request.url = url + "?" + joinQuery(items);
    request.timeoutSeconds = kWebSearchRequestTimeout;
    // This skips the local cache, while the two no-cache headers below ask caches along the way
    // for a fresh page.
    request.cachePolicy = HTTPCachePolicy::reloadIgnoringLocalCacheData;
    request.headers = {{"User-Agent", std::string(kWebSearchUserAgent)},
                       {"Accept", "text/html,application/xhtml+xml"},
                       {"Accept-Language", acceptLanguageHeader(locale.preferredLanguages)},
                       {"Cache-Control", "no-cache"},
                       {"Pragma", "no-cache"}};
    return request;
}

}  // namespace qvt
