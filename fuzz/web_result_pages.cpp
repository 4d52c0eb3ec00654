// Reads arbitrary bytes as a result page of each engine. Whatever the page holds, every hit has an
// http(s) link and a title, no link repeats, a parse holds at most 24 hits, and nothing crashes
// or runs away (the row expressions are bounded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "foundation/encoding/UTF8.h"
#include "search/web/WebLink.h"
#include "search/web/WebResultParsers.h"

namespace {

void check(const std::vector<qvt::WebSearchHit>& hits) {
    if (hits.size() > qvt::kMaxHitsPerPage) std::abort();
    std::set<std::string> links;
    for (const auto& hit : hits) {
        if (!qvt::isWebLink(hit.url) || hit.title.empty() || !links.insert(hit.url).second) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view page(reinterpret_cast<const char*>(data), size);
    qvt::resultURL(page);
    qvt::cleanText(page);
    // The provider hands the parsers only pages that are UTF-8.
    if (!qvt::isValidUTF8(page)) return 0;
    check(qvt::parseGoogleResults(page));
    check(qvt::parseDuckDuckGoResults(page));
    check(qvt::parseBraveResults(page));
    qvt::isGoogleConsentPage(page);
    qvt::isGoogleJavaScriptPage(page);
    qvt::isGoogleUnusualTrafficPage(page);
    return 0;
}
