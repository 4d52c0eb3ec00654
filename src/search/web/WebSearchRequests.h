// WebSearchRequests: the requests for the three engines' result pages.
//
//   WebSearchEndpoints endpoints;                       // the real hosts, over https
//   auto request = makeResultPageRequest(WebSearchEngine::google, endpoints, "c++", locale);
//   // GET https://www.google.com/search?q=c%2B%2B&num=24&hl=en&safe=active&gbv=1&pws=0
//
// Query values are percent-encoded entirely ("+", "&", "=" and "#" included), so the engine reads
// exactly the text that was asked for. Tests point the endpoints at a loopback server. Plain values
// and functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Network.h"
#include "platform/Result.h"
#include "search/web/WebSearchLocale.h"

namespace qvt {

enum class WebSearchEngine { google, duckDuckGo, brave };

// Where each engine is reached: scheme, host and port, without a path.
struct WebSearchEndpoints {
    std::string google = "https://www.google.com";
    std::string duckDuckGo = "https://html.duckduckgo.com";
    std::string brave = "https://search.brave.com";
};

inline constexpr std::string_view kWebSearchUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
inline constexpr double kWebSearchRequestTimeout = 8.0;

// "en-GB,de-DE;q=0.9,fr;q=0.8" for the first three languages; "en-US,en;q=0.9" for none.
std::string acceptLanguageHeader(const std::vector<std::string>& preferredLanguages);

// Errors: "bad_url" when the engine's endpoint is not an http or https address.
Result<HTTPRequest> makeResultPageRequest(WebSearchEngine engine, const WebSearchEndpoints& endpoints,
                                          std::string_view key, const WebSearchLocale& locale);

}  // namespace qvt
