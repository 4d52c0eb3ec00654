/*
 * Drives the web search provider on a simulated machine whose network, clock and log the tests
 * control. A test routes canned replies to engine URLs, starts a search, then moves the runtime so
 * that the fetch can finish. The return value of a search shows what the cache holds at that
 * moment, while fetched hits arrive later through the completion and collect in delivered. Google
 * is asked first, DuckDuckGo when it fails, and Brave last. The closing tests check request
 * building and locale parsing without a provider.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/web/WebSearchProvider.h"

namespace qvt {
namespace {

using sim::SimNetwork;
using Hits = std::vector<WebSearchHit>;

// Route keys are the result page URLs without a query string, so one route serves whatever query a
// test sends.
constexpr const char* kGoogle = "https://www.google.com/search";
constexpr const char* kDuckDuckGo = "https://html.duckduckgo.com/html/";
constexpr const char* kBrave = "https://search.brave.com/search";

// Also runs before main, to fill kDuckDuckGoPage, so it must not depend on another global object.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QVT_TEST_DATA) + "/search/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Hits kBraveHits{{"Example Net", "https://example.net/"},
                      {"Query <b> Title", "https://example.net/?q=1&r=2"}};

class WebSearchProviderTest : public ::testing::Test {
protected:
    // Four languages are set although the Accept-Language header takes three, so the expected
    // header also shows that the fourth is dropped.
    WebSearchProviderTest() {
        WebSearchConfiguration configuration;
        configuration.locale.preferredLanguages = {"en-GB", "de-DE", "fr", "it"};
        configuration.locale.languageCode = "en";
        provider = WebSearchProvider::create(mac.runtime, mac.network, mac.log, configuration);
    }

    // Searches and records what the completion receives.
    WebSearchProvider::Answer search(const std::string& query, int limit = 8) {
        // A query answered from a fresh cache entry never reaches this completion, so delivered
        // grows only when a fetch ends.
        return provider->search(query, limit, [this](Hits hits) { delivered.push_back(std::move(hits)); });
    }

    sim::SimMac mac;
    // Declared after mac so that it is released before the simulated machine it was created from.
    std::shared_ptr<WebSearchProvider> provider;
    // Holds one list per completion call, in order of arrival, so its size also counts the calls.
    std::vector<Hits> delivered;
};

TEST_F(WebSearchProviderTest, ABlankQueryAnswersNothingAtOnce) {
    auto answer = search(" \n\t ");
    EXPECT_TRUE(answer.hits.empty());
    EXPECT_FALSE(answer.isLoading);
    // Thirty seconds outlast three engine timeouts of eight seconds, so a late request or
    // completion would have shown by now.
    mac.runtime.advance(30);
    EXPECT_TRUE(mac.network.requests().empty());
    EXPECT_TRUE(delivered.empty());
}

TEST_F(WebSearchProviderTest, AsksGoogleForTheTrimmedLowerCasedQueryWithEveryCharacterEscaped) {
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")));
    // Characters with a meaning in a URL must be escaped or they would cut the query short: an
    // unescaped & would end the q parameter and # would start a fragment. The plus signs become
    // %2B because a bare + is commonly read as a space.
    search("  C++ & Rust=Fun #1 ");
    mac.runtime.runUntilIdle();

    auto requests = mac.network.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].url,
              "https://www.google.com/"
              "search?q=c%2B%2B%20%26%20rust%3Dfun%20%231&num=24&hl=en&safe=active&gbv=1&pws=0");
    EXPECT_EQ(requests[0].timeoutSeconds, 8.0);
    EXPECT_EQ(requests[0].cachePolicy, HTTPCachePolicy::reloadIgnoringLocalCacheData);
    // Compared as a vector, so the order of the headers is checked along with their values.
    EXPECT_EQ(requests[0].headers, (std::vector<HTTPHeader>{{"User-Agent", std::string(kWebSearchUserAgent)},
                                                            {"Accept", "text/html,application/xhtml+xml"},
                                                            {"Accept-Language", "en-GB,de-DE;q=0.9,fr;q=0.8"},
                                                            {"Cache-Control", "no-cache"},
                                                            {"Pragma", "no-cache"}}));
}

TEST_F(WebSearchProviderTest, AskersOfTheSameQueryShareOneFetchAndGetTheSameListInOrder) {
    // The two-second delay keeps the first fetch open while the second asker arrives. The queries
    // differ in case and spaces, so sharing a fetch means they are normalised before being
    // matched.
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")).after(2));
    auto first = provider->search("  Foo ", 8, [&](Hits hits) { delivered.push_back(hits); });
    auto second = provider->search("foo", 8, [&](Hits hits) {
        // A failed ASSERT leaves only this lambda. Its list then goes unrecorded, and the size
        // check after the advance fails the test.
        ASSERT_EQ(delivered.size(), 1u) << "the first asker is answered first";
        delivered.push_back(hits);
    });
    EXPECT_TRUE(first.isLoading);
    EXPECT_TRUE(second.isLoading);
    EXPECT_TRUE(second.hits.empty());

    mac.runtime.advance(2);
    EXPECT_EQ(mac.network.requests().size(), 1u);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].size(), 5u);
    EXPECT_EQ(delivered[0], delivered[1]);
    EXPECT_NE(mac.network.requests()[0].url.find("q=foo&"), std::string::npos);
}

TEST_F(WebSearchProviderTest, AnAnswerIsFreshForThreeHundredSecondsThenServedStaleWhileRefetched) {
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")));
    search("rust");
    mac.runtime.runUntilIdle();

    // Pins both sides of the limit: at 299 seconds the answer is still fresh, and at exactly 300
    // it is already stale.
    mac.runtime.advance(299);
    auto fresh = search("rust", 2);
    EXPECT_FALSE(fresh.isLoading);
    EXPECT_EQ(fresh.hits.size(), 2u);
    EXPECT_EQ(mac.network.requests().size(), 1u);

    mac.runtime.advance(1);
    auto stale = search("rust", 2);
    EXPECT_TRUE(stale.isLoading);
    // The stale list is cut to the limit of 2 just like the fresh one.
    EXPECT_EQ(stale.hits, fresh.hits);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.network.requests().size(), 2u);
    // The first fetch and the refetch make two deliveries; the fresh lookup in between added none.
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(WebSearchProviderTest, LimitsAreClampedButTheCompletionGetsEveryStoredHit) {
    std::string page;
    for (int i = 0; i < 30; ++i) {
        // The escaped ampersand ends the q value, so the hit's URL must stop before sa=U.
        page += "<a href=\"/url?q=https://example.com/" + std::to_string(i) + "&amp;sa=U\"><h3>R</h3></a>";
    }
    mac.network.route(kGoogle, SimNetwork::respond(200, page));
    search("many", 0);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 1u);
    // The search asked with a limit of 0, yet the completion gets all 24 hits, because a limit
    // shapes only the returned answer. In the lookups below, 0 is raised to 1 and 500 yields the
    // 24 that are stored.
    EXPECT_EQ(delivered[0].size(), 24u);
    EXPECT_EQ(search("many", 0).hits.size(), 1u);
    EXPECT_EQ(search("many", 500).hits.size(), 24u);
}

struct ChainCase {
    const char* name;
    // Left empty, the engine gets no route, and a request to it fails.
    std::optional<SimNetwork::Reply> google;
    std::optional<SimNetwork::Reply> duckDuckGo;
    std::string expectedLine;  // an info or error line the chain must log
    std::size_t expectedHits;
    // Tells how far the chain went: 1 for Google alone, 2 with DuckDuckGo, 3 with Brave.
    std::size_t expectedRequests;
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture is already a GoogleTest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WebSearchChain : public WebSearchProviderTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(WebSearchChain, FallsThroughTheEnginesForEachFailure) {
    const auto& c = GetParam();
    if (c.google) mac.network.route(kGoogle, *c.google);
    if (c.duckDuckGo) mac.network.route(kDuckDuckGo, *c.duckDuckGo);
    // Brave is routed in each case. Its page has 2 hits and the other result pages 5, so the count
    // tells whether the chain ended there.
    mac.network.route(kBrave, SimNetwork::respond(200, fixture("brave-results.html")));
    search("query");
    mac.runtime.advance(30);

    EXPECT_TRUE(mac.log.contains(c.expectedLine)) << c.expectedLine;
    // However many engines were asked, the completion must run exactly once.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].size(), c.expectedHits);
    EXPECT_EQ(mac.network.requests().size(), c.expectedRequests);
}

const std::string kDuckDuckGoPage = fixture("duckduckgo-results.html");
// Builds the line the provider must log, with a placeholder where the query would stand.
std::string reason(const std::string& why) {
    return "DuckDuckGo fallback for query: <private>, reason: " + why;
}

// Each way Google can fail has its own reason text. A reply without a status is reported as -1,
// and the bytes FF and FE never occur in valid UTF-8, so that page fails to decode. The last two
// cases fail Google with a 503 to reach DuckDuckGo's own failures, hence 3 requests and Brave's 2
// hits.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebSearchChain,
    ::testing::Values(
        // The page quotes the walls' words in a snippet: its results still count.
        ChainCase{"GoogleResults", SimNetwork::respond(200, fixture("google-results.html")), std::nullopt,
                  "Google search parsed 5 items for query: <private>", 5, 1},
        ChainCase{"GoogleServiceUnavailable", SimNetwork::respond(503, "busy"),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_http_503"), 5, 2},
        ChainCase{"GoogleUnreachable",
                  SimNetwork::fail(kHTTPCannotConnect, "Could not connect to the server."),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_request_failed"), 5, 2},
        ChainCase{"GoogleNotHTTP", SimNetwork::respondWithoutStatus("x"),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_http_-1"), 5, 2},
        ChainCase{"GoogleEmptyBody", SimNetwork::respond(200, ""), SimNetwork::respond(200, kDuckDuckGoPage),
                  reason("google_empty_response"), 5, 2},
        ChainCase{"GoogleNotUTF8", SimNetwork::respond(200, "<p>\xff\xfe</p>"),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_decode_failed"), 5, 2},
        ChainCase{"GoogleConsent", SimNetwork::respond(200, fixture("google-consent.html")),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_consent"), 5, 2},
        ChainCase{"GoogleJavaScriptWall", SimNetwork::respond(200, fixture("google-javascript.html")),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_js_required"), 5, 2},
        ChainCase{"GoogleUnusualTraffic", SimNetwork::respond(200, fixture("google-unusual-traffic.html")),
                  SimNetwork::respond(200, kDuckDuckGoPage), reason("google_unusual_traffic"), 5, 2},
        ChainCase{"GoogleNoRows", SimNetwork::respond(200, fixture("empty-results.html")),
                  SimNetwork::respond(200, kDuckDuckGoPage),
                  "Google search returned 0 items for query: <private>", 5, 2},
        ChainCase{"DuckDuckGoFailsToo", SimNetwork::respond(503, ""), SimNetwork::respond(500, "oops"),
                  "Brave fallback for query: <private>, reason: ddg_http_500", 2, 3},
        ChainCase{"DuckDuckGoNoRows", SimNetwork::respond(503, ""),
                  SimNetwork::respond(200, fixture("empty-results.html")),
                  "Brave fallback for query: <private>, reason: ddg_empty_items", 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebSearchProviderTest, AnEngineThatTimesOutPassesOnAfterEightSeconds) {
    // Each reply would come after 30 seconds, well past the 8-second timeout, so no engine answers
    // in time.
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")).after(30));
    mac.network.route(kDuckDuckGo, SimNetwork::respond(200, fixture("duckduckgo-results.html")).after(30));
    mac.network.route(kBrave, SimNetwork::respond(200, fixture("brave-results.html")).after(30));
    search("slow");
    // Three timeouts in a row make 3 x 8 = 24 seconds. Nothing may arrive at 23.9, and at 24 the
    // completion still runs, with an empty list.
    mac.runtime.advance(23.9);
    EXPECT_TRUE(delivered.empty());
    mac.runtime.advance(0.1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].empty());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Brave request failed: The request timed out."));
}

TEST_F(WebSearchProviderTest, AFailedChainIsCachedForTheWholeLifetimeAndReplacesEarlierHits) {
    // Google and DuckDuckGo have no route, so the chain falls through to Brave.
    mac.network.route(kBrave, SimNetwork::respond(200, fixture("brave-results.html")));
    search("outage");
    mac.runtime.advance(1);
    ASSERT_EQ(delivered.back(), kBraveHits);

    // With the routes gone all three engines fail, so the refetch ends in an empty answer that
    // must replace the stored hits.
    mac.network.clearRoutes();
    mac.runtime.advance(WebSearchProvider::kCacheTTL);
    auto stale = search("outage");
    EXPECT_TRUE(stale.isLoading);
    EXPECT_EQ(stale.hits, kBraveHits) << "the stale hits answer while the chain runs";
    mac.runtime.advance(1);
    EXPECT_TRUE(delivered.back().empty());
    std::size_t requests = mac.network.requests().size();

    mac.network.route(kBrave, SimNetwork::respond(200, fixture("brave-results.html")));
    // With a lifetime of 300 seconds, 1 + 298 have now passed since the failed chain began, one
    // short of expiry. The next advance completes the 300 and the search asks again.
    mac.runtime.advance(WebSearchProvider::kCacheTTL - 2);
    auto cached = search("outage");
    EXPECT_FALSE(cached.isLoading) << "an empty answer is not asked again within its lifetime";
    EXPECT_TRUE(cached.hits.empty());
    EXPECT_EQ(mac.network.requests().size(), requests);
    mac.runtime.advance(1);
    EXPECT_TRUE(search("outage").isLoading);
    mac.runtime.advance(1);
    EXPECT_EQ(delivered.back(), kBraveHits);
}

TEST_F(WebSearchProviderTest, OfflineAnEngineFailureIsAnErrorOnceNotOncePerKeyTyped) {
    // Counts afresh on each call, so the expected numbers below are running totals.
    auto errorLines = [&] {
        std::size_t count = 0;
        for (const auto& entry : mac.log.entries()) count += entry.level == LogLevel::error ? 1 : 0;
        return count;
    };
    // Each prefix is a query of its own and runs a full chain: 4 queries x 3 engines = 12
    // requests. Repeated failures drop to debug level, which leaves 3 error lines.
    for (const char* typed : {"r", "ru", "rus", "rust"}) {
        search(typed);
        mac.runtime.advance(0.2);
    }
    mac.runtime.advance(1);
    EXPECT_EQ(delivered.size(), 4u);
    EXPECT_EQ(mac.network.requests().size(), 12u) << "every query still asks every engine";
    EXPECT_EQ(errorLines(), 3u) << "one error line per engine";
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Brave request failed"));

    mac.runtime.advance(EngineFailureLog::kQuietSeconds);
    search("rust lang");
    mac.runtime.advance(1);
    EXPECT_EQ(errorLines(), 6u) << "after a quiet minute the failures are told again";

    // Brave's answer to "go" ends its run of failures, so its failure on "zig" counts as new.
    // Google and DuckDuckGo are still within their quiet period and add nothing, so the total goes
    // from 6 to 7.
    mac.network.route(kBrave, SimNetwork::respond(200, fixture("brave-results.html")));
    search("go");
    mac.runtime.advance(1);
    mac.network.clearRoutes();
    search("zig");
    mac.runtime.advance(1);
    EXPECT_EQ(errorLines(), 7u) << "an engine that answered in between fails anew";
}

TEST_F(WebSearchProviderTest, ABraveAnswerWithoutRowsIsCachedLikeAnyAnswer) {
    mac.network.route(kBrave, SimNetwork::respond(200, fixture("empty-results.html")));
    search("nothing");
    mac.runtime.advance(1);
    // Together with the second above this stops one second short of the lifetime, so the empty
    // answer must still be fresh.
    mac.runtime.advance(WebSearchProvider::kCacheTTL - 2);
    EXPECT_FALSE(search("nothing").isLoading);
}

TEST_F(WebSearchProviderTest, TheThirtyThirdQueryEvictsTheOldest) {
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")));
    for (int i = 0; i < 33; ++i) {
        search("q" + std::to_string(i));
        // All 33 searches take 33 seconds, far below the cache lifetime, so q0 can be gone only
        // because newer entries pushed it out.
        mac.runtime.advance(1);
    }
    // The runtime doesn't move between these lookups, so the refetch of q0 has stored nothing yet
    // when q1 is checked.
    EXPECT_TRUE(search("q0").isLoading);
    EXPECT_FALSE(search("q1").isLoading);
    EXPECT_FALSE(search("q32").isLoading);
}

TEST_F(WebSearchProviderTest, NothingIsDeliveredOnceTheProviderIsGone) {
    mac.network.route(kGoogle, SimNetwork::respond(200, fixture("google-results.html")).after(1));
    search("gone");
    // The reply is a second away, so the fetch is still open when the provider is released.
    mac.runtime.runUntilIdle();
    provider.reset();
    mac.runtime.advance(30);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(WebSearchProviderTest, QueriesStayOutOfTheLogAndTheWorkRunsOnItsOwnQueue) {
    // No other engine has a route, so the whole chain fails and logs its fallbacks and errors, the
    // lines most likely to quote a query. The second search then takes the cached path.
    mac.network.route(kGoogle, SimNetwork::respond(503, ""));
    search("my secret medical question");
    mac.runtime.advance(1);
    search("my secret medical question");
    EXPECT_FALSE(mac.log.contains("secret"));
    const auto& labels = mac.runtime.queueLabels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.search.web"), labels.end());
}

TEST(WebSearchRequests, AcceptLanguageTakesTheFirstThreeLanguages) {
    // An empty list falls back to US English. Otherwise the first language carries no weight and
    // the next two get 0.9 and 0.8.
    EXPECT_EQ(acceptLanguageHeader({}), "en-US,en;q=0.9");
    EXPECT_EQ(acceptLanguageHeader({"de"}), "de");
    EXPECT_EQ(acceptLanguageHeader({"en-GB", "de-DE", "fr", "it"}), "en-GB,de-DE;q=0.9,fr;q=0.8");
}

TEST(WebSearchRequests, EachEngineHasItsPathAndItems) {
    WebSearchEndpoints endpoints;
    WebSearchLocale locale;
    EXPECT_EQ(makeResultPageRequest(WebSearchEngine::google, endpoints, "a b", locale)->url,
              "https://www.google.com/search?q=a%20b&num=24&hl=en&safe=active&gbv=1&pws=0");
    EXPECT_EQ(makeResultPageRequest(WebSearchEngine::duckDuckGo, endpoints, "a", locale)->url,
              "https://html.duckduckgo.com/html/?q=a");
    EXPECT_EQ(makeResultPageRequest(WebSearchEngine::brave, endpoints, "a", locale)->url,
              "https://search.brave.com/search?q=a&source=web");
    // An ftp address is refused while the request is being built, so the caller gets an error
    // result instead of a request.
    endpoints.google = "ftp://example.com";
    EXPECT_FALSE(makeResultPageRequest(WebSearchEngine::google, endpoints, "a", locale).ok());
}

TEST(WebSearchRequests, LocaleComesFromTheEnvironment) {
    sim::SimRuntime runtime;
    runtime.setEnvironment("LANG", "de_DE.UTF-8");
    EXPECT_EQ(WebSearchLocale::fromEnvironment(runtime).preferredLanguages,
              std::vector<std::string>{"de-DE"});
    // LANGUAGE wins over LANG while both are set, and its colon-separated entries keep their
    // order. The language code is the first entry without its region, so fr_CA gives fr.
    runtime.setEnvironment("LANGUAGE", "fr_CA:en");
    auto locale = WebSearchLocale::fromEnvironment(runtime);
    EXPECT_EQ(locale.preferredLanguages, (std::vector<std::string>{"fr-CA", "en"}));
    EXPECT_EQ(locale.languageCode, "fr");
    // LANGUAGE has to go first or it would hide LANG. The C locale names no language, so the list
    // comes out empty.
    runtime.unsetEnvironment("LANGUAGE");
    runtime.setEnvironment("LANG", "C");
    EXPECT_TRUE(WebSearchLocale::fromEnvironment(runtime).preferredLanguages.empty());
}

}  // namespace
}  // namespace qvt
