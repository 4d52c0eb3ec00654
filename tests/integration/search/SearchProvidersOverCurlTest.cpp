// The search providers against the real HTTP client and a loopback server standing in for the
// engines and chat services.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/CurlHTTPSession.h"
#include "platform/linux/HostRuntime.h"
#include "platform/sim/SimKeychain.h"
#include "platform/sim/SimLog.h"
#include "search/ai/AIProvider.h"
#include "search/web/WebSearchProvider.h"
#include "support/LoopbackHTTPServer.h"
#include "support/MainLoop.h"

namespace qvt {
namespace {

using test::LoopbackHTTPServer;
using test::MainLoop;

// Reads a file from the search test data as raw bytes. A file that cannot be opened gives an empty
// string and no error, so a wrong name shows up only in the checks on the results.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QVT_TEST_DATA) + "/search/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// With position 0, rfind can match only at the very start and does not search the rest of the
// text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Plays the search engines and the chat services on one address and tells them apart by the
// request target. The blocked query must be tested before the general /search case, which would
// otherwise answer it with 503 as well.
LoopbackHTTPServer::Reply serve(const LoopbackHTTPServer::Request& request) {
    if (startsWith(request.target, "/search?q=blocked&"))
        return {.status = 200, .body = fixture("google-consent.html")};
    if (startsWith(request.target, "/search?q=")) return {.status = 503, .body = "unavailable"};
    if (startsWith(request.target, "/html/?q="))
        return {.status = 200, .body = fixture("duckduckgo-results.html")};
    if (request.target == "/v1/chat/completions") {
        if (request.header("Authorization") == "Bearer sk-good") {
            return {
                .status = 200,
                .body =
                    R"({"id":"x","choices":[{"message":{"role":"assistant","content":" It's\u2028fine \n"}}]})"};
        }
        return {.status = 401, .body = R"({"error":{"message":"Incorrect API key provided"}})"};
    }
    if (startsWith(request.target, "/v1beta/models/gemini-1.5-flash:generateContent?key=")) {
        // This body is not JSON and holds no service message, so the provider must use an error
        // text of its own.
        return {.status = 500, .body = "<html>Internal error</html>"};
    }
    return {.status = 404};
}

class SearchProvidersOverCurl : public ::testing::Test {
protected:
    host::HostRuntime runtime;
    sim::SimLog log;
    LoopbackHTTPServer server{serve};
    // Uses runtime in its initialiser and so must be declared after it.
    host::CurlHTTPSession session{runtime};
};

TEST_F(SearchProvidersOverCurl, WebSearchFallsFromAFailingGoogleToDuckDuckGo) {
    WebSearchConfiguration configuration;
    // All the endpoints lead to the same server, so only the path shows which engine was asked.
    configuration.endpoints = {server.baseURL(), server.baseURL(), server.baseURL()};
    auto provider = WebSearchProvider::create(runtime, session, log, configuration);

    // The first query meets a 503 and the second a consent page with status 200. Both must count
    // as a failure of Google and end with the five hits of the DuckDuckGo page.
    for (const char* query : {"Rust Lifetimes", "blocked"}) {
        std::optional<std::vector<WebSearchHit>> hits;
        auto answer =
            provider->search(query, 8, [&](std::vector<WebSearchHit> received) { hits = received; });
        ASSERT_TRUE(answer.isLoading);
        ASSERT_TRUE(MainLoop::runUntil([&] { return hits.has_value(); }));
        ASSERT_EQ(hits->size(), 5u);
        EXPECT_EQ(hits->front().url, "https://example.org/p?a=1&b=2");
    }
    EXPECT_TRUE(log.contains("reason: google_http_503"));
    EXPECT_TRUE(log.contains("reason: google_consent"));
    auto requests = server.requests();
    // Two queries, each sent to Google and then to DuckDuckGo, make four requests.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/search?q=rust%20lifetimes&num=24&hl=en&safe=active&gbv=1&pws=0");
    EXPECT_EQ(requests[1].target, "/html/?q=rust%20lifetimes");
    EXPECT_EQ(requests[1].header("User-Agent"), std::string(kWebSearchUserAgent));
}

TEST_F(SearchProvidersOverCurl, AIChatGetsTheReplyOrTheServiceMessage) {
    sim::SimKeychain keychain;
    auto ai = AIProvider::create(runtime, session, keychain, log, {server.baseURL(), server.baseURL()});
    // Sends one question and runs the main loop until its answer is in. If none comes, the
    // expectation fails and the caller gets an error instead of an empty optional.
    auto ask = [&] {
        std::optional<Result<std::string>> reply;
        ai->chat("Is it fine?", [&](Result<std::string> received) { reply.emplace(std::move(received)); });
        EXPECT_TRUE(MainLoop::runUntil([&] { return reply.has_value(); }));
        return reply.value_or(Result<std::string>(makeError("test", "no reply")));
    };

    ASSERT_TRUE(ai->storeAPIKey("sk-good"));
    auto good = ask();
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_EQ(*good, "It's\u2028fine");

    ASSERT_TRUE(ai->storeAPIKey("sk-bad"));
    auto bad = ask();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "Incorrect API key provided");

    // The form of the key selects the service: this one leads to the Gemini path, the sk- keys to
    // chat completions.
    ASSERT_TRUE(ai->storeAPIKey("AIza-gemini"));
    auto gemini = ask();
    ASSERT_FALSE(gemini.ok());
    EXPECT_EQ(gemini.error().message, "Gemini request failed");
    // For Gemini the key is part of the request's URL, as the target in serve shows, so logging
    // the address would reveal it.
    EXPECT_FALSE(log.contains("AIza-gemini"));
}

}  // namespace
}  // namespace qvt
