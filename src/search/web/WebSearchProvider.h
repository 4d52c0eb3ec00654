// WebSearchProvider: the search panel's web results, scraped from the engines' HTML result pages.
//
//   auto provider = WebSearchProvider::create(runtime, session, log);
//   auto answer = provider->search("  Rust Lifetimes ", 8, [](std::vector<WebSearchHit> hits) {
//       publish(hits);                 // on the main queue, up to 24 hits, later
//   });
//   show(answer.hits);                 // at once: cached (or stale) hits
//   if (!answer.isLoading) ...;        // the completion will not be called
//
// A query is keyed trimmed and lower-cased, and the engines receive the key. Google is asked
// first, then DuckDuckGo, then Brave, each only when the one before failed (transport error,
// status other than 200, empty or non-UTF-8 body, no results; a Google page with no results that
// is a consent, script-required or unusual-traffic wall names that reason). Answers are cached per
// key for 300 s (32 keys at most, the oldest evicted); askers of a key whose fetch runs join it and
// all get the same list, in the order they asked. When every engine failed the answer is empty,
// and it is cached like any other: the engines are not asked again for that key within 300 s.
//
// Offline, each key typed into a search box is a new query failing the same way on every engine:
// an engine's failure is an error line once, and its repeats are debug lines (EngineFailureLog).
//
// Queries stay private: log lines never carry the text searched for.
// Thread affinity: `search` on the main queue; the chain runs on the provider's own serial queue
// "com.quorvantile.macos.search.web"; completions run on the main queue. Every closure holds the
// provider weakly: once it is gone, nothing more happens and waiting completions are dropped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/Network.h"
#include "platform/Runtime.h"
#include "search/web/EngineFailureLog.h"
#include "search/web/WebSearchHit.h"
#include "search/web/WebSearchRequests.h"

namespace qvt {

struct WebSearchConfiguration {
    WebSearchEndpoints endpoints;
    WebSearchLocale locale;
};

class WebSearchProvider : public std::enable_shared_from_this<WebSearchProvider> {
public:
    using Completion = std::function<void(std::vector<WebSearchHit>)>;

    static constexpr double kCacheTTL = 300.0;
    static constexpr std::size_t kMaxCacheEntries = 32;
    static constexpr std::size_t kMaxStoredItems = 24;
    static constexpr std::string_view kQueueLabel = "com.quorvantile.macos.search.web";

    struct Answer {
        std::vector<WebSearchHit> hits;
        bool isLoading = false;
    };

    static std::shared_ptr<WebSearchProvider> create(Runtime& runtime, HTTPSession& session, LogSink& log,
                                                     WebSearchConfiguration configuration = {});

    // The immediate answer (at most `limit` hits, clamped to 1...60). When it says it is loading,
    // `completion` runs once, later, on the main queue with the whole list.
    Answer search(std::string_view query, int limit, Completion completion);

private:
    struct CacheEntry {
        std::vector<WebSearchHit> items;
        double fetchedAt = 0;
    };
    struct Outcome;

    WebSearchProvider(Runtime& runtime, HTTPSession& session, LogSink& log,
                      WebSearchConfiguration configuration);

    void searchEngine(WebSearchEngine engine, const std::string& key);
    void handleResponse(WebSearchEngine engine, const std::string& key, Result<HTTPResponse> outcome);
    void fallBack(WebSearchEngine failed, const std::string& key, const std::string& reason);
    void finish(const std::string& key, std::vector<WebSearchHit> items);
    // Caches the chain's answer and returns the hits its askers get.
    void storeCacheEntry(const std::string& key, const std::vector<WebSearchHit>& items);
    void evictOldestExcept(const std::string& newest);

    Logger logger_;
    Runtime& runtime_;
    HTTPSession& session_;
    std::shared_ptr<DispatchQueue> queue_;
    WebSearchConfiguration configuration_;
    EngineFailureLog failures_;
    std::mutex lock_;  // guards cache_, inFlight_ and pending_
    std::map<std::string, CacheEntry> cache_;
    std::set<std::string> inFlight_;
    std::map<std::string, std::vector<Completion>> pending_;
};

}  // namespace qvt
