/*
 * Answers a query from a cache and, when the entry is missing or stale, asks Google, then
 * DuckDuckGo, then Brave. search registers the caller and starts one chain of requests per key;
 * searchEngine and handleResponse pass it along on the provider's serial queue, and finish stores
 * the hits and calls the waiting completions on the main queue. lock_ covers the cache, the
 * waiting completions and the set of running keys. Pending steps hold only weak pointers, so a
 * released provider drops its searches and their completions are not called.
 */
#include "search/web/WebSearchProvider.h"

#include <algorithm>

#include "foundation/encoding/UTF8.h"
#include "foundation/encoding/UnicodeText.h"
#include "search/web/WebResultParsers.h"

namespace qvt {

namespace {

// What log lines show in place of the text searched for.
constexpr std::string_view kPrivateQuery = "<private>";

struct EngineNames {
    const char* logName;       // opens the engine's log lines
    const char* requestName;   // opens its "request started" line
    const char* reasonPrefix;  // opens the reasons its failures pass on
};

EngineNames namesOf(WebSearchEngine engine) {
    switch (engine) {
        case WebSearchEngine::google: return {"Google search", "Google", "google"};
        case WebSearchEngine::duckDuckGo: return {"DuckDuckGo", "DuckDuckGo", "ddg"};
        case WebSearchEngine::brave: return {"Brave", "Brave", "brave"};
    }
    return {"", "", ""};
}

std::string forQuery() {
    return std::string(" for query: ") + std::string(kPrivateQuery);
}

// The smaller of the two sizes keeps the range inside the list: a limit of 8 on 5 hits copies 5.
std::vector<WebSearchHit> firstHits(const std::vector<WebSearchHit>& hits, std::size_t limit) {
    return {hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(std::min(limit, hits.size()))};
}

}  // namespace

// A response that passed the checks every engine shares, or the reason it failed them.
struct WebSearchProvider::Outcome {
    std::string page;
    std::string failureReason;
};

// The provider must be owned by a shared_ptr, since weak_from_this, which the asynchronous steps
// depend on, yields an empty pointer otherwise.
std::shared_ptr<WebSearchProvider> WebSearchProvider::create(Runtime& runtime, HTTPSession& session,
                                                             LogSink& log,
                                                             WebSearchConfiguration configuration) {
    return std::shared_ptr<WebSearchProvider>(
        new WebSearchProvider(runtime, session, log, std::move(configuration)));
}

WebSearchProvider::WebSearchProvider(Runtime& runtime, HTTPSession& session, LogSink& log,
                                     WebSearchConfiguration configuration)
    : logger_(log, "WebSearchProvider"),
      runtime_(runtime),
      session_(session),
      queue_(runtime.makeSerialQueue(std::string(kQueueLabel), QualityOfService::userInitiated)),
      configuration_(std::move(configuration)),
      failures_(runtime) {}

// Returns at once with what the cache holds. The completion is kept only when the answer says
// isLoading; with a fresh entry or a blank query it is dropped uncalled.
WebSearchProvider::Answer WebSearchProvider::search(std::string_view query, int limit,
                                                    Completion completion) {
    // " Cats" and "cats" share one key, which is also the text sent to the engines.
    const std::string key = lowercased(trimmingWhitespaceAndNewlines(query));
    if (key.empty()) return {};
    const auto count = static_cast<std::size_t>(std::clamp(limit, 1, 60));
    Answer answer{{}, true};
    bool isStarting = false;
    {
        std::lock_guard hold(lock_);
        auto cached = cache_.find(key);
        if (cached != cache_.end()) {
            // Stale hits are still returned, with isLoading left true while newer ones are
            // fetched. The cut applies to this copy; the cache keeps the full list.
            answer.hits = firstHits(cached->second.items, count);
            if (runtime_.monotonicNow() - cached->second.fetchedAt < kCacheTTL) {
                answer.isLoading = false;
            }
        }
        if (answer.isLoading) {
            // Done in the same hold as the cache lookup. If finish could run in between, it would
            // empty the waiting list first and this completion would be left behind.
            pending_[key].push_back(std::move(completion));
            // True only for the first caller of a key; later ones just wait for the running
            // search.
            isStarting = inFlight_.insert(key).second;
        }
    }
    if (!answer.isLoading) {
        logger_.debug("Web search cache hit for query: " + std::string(kPrivateQuery));
        return answer;
    }
    logger_.debug("Web search cache miss for query: " + std::string(kPrivateQuery));
    if (isStarting) {
        queue_->async([weak = weak_from_this(), key] {
            if (auto self = weak.lock()) self->searchEngine(WebSearchEngine::google, key);
        });
    }
    return answer;
}

void WebSearchProvider::searchEngine(WebSearchEngine engine, const std::string& key) {
    const EngineNames names = namesOf(engine);
    auto request = makeResultPageRequest(engine, configuration_.endpoints, key, configuration_.locale);
    if (!request) {
        logger_.error(std::string(names.logName) + " URL build failed" + forQuery());
        // Only Google moves on to the next engine here. For the others the search ends without
        // hits, which still answers the waiting completions.
        if (engine == WebSearchEngine::google) {
            fallBack(engine, key, "google_url_failed");
        } else {
            finish(key, {});
        }
        return;
    }
    logger_.debug(std::string(names.requestName) + " search request started" + forQuery());
    // The provider may be released while either block waits, so each locks the weak pointer anew.
    session_.dataTask(std::move(*request),
                      [weak = weak_from_this(), engine, key](Result<HTTPResponse> outcome) {
                          auto self = weak.lock();
                          if (!self) return;
                          // Pages are parsed on the provider's own queue, not on the session's shared one.
                          self->queue_->async([weak, engine, key, outcome = std::move(outcome)]() mutable {
                              if (auto provider = weak.lock())
                                  provider->handleResponse(engine, key, std::move(outcome));
                          });
                      });
}

// Checks the response from the outside in: transport, status, body, encoding, then hits. Every
// path must end in one call of finish or fallBack. A path without either would leave the key in
// inFlight_, and later searches for it would wait without starting a request.
void WebSearchProvider::handleResponse(WebSearchEngine engine, const std::string& key,
                                       Result<HTTPResponse> outcome) {
    const EngineNames names = namesOf(engine);
    const std::string prefix = names.logName;
    const std::string reason = names.reasonPrefix;
    // Logs a repeated failure at debug level only, then passes the search on, or ends it empty
    // after Brave, the last engine. The reason joins both parts: "ddg" and "http_503" give
    // "ddg_http_503".
    auto fail = [&](const std::string& line, const std::string& why) {
        if (failures_.isNew(engine, why)) {
            logger_.error(line);
        } else {
            logger_.debug(line);
        }
        if (engine == WebSearchEngine::brave) {
            finish(key, {});
        } else {
            fallBack(engine, key, reason + "_" + why);
        }
    };
    if (!outcome) return fail(prefix + " request failed: " + outcome.error().message, "request_failed");
    // A response without a status code counts as -1 and fails as "http_-1".
    const int status = outcome->statusCode.value_or(-1);
    if (status != 200) {
        return fail(prefix + " HTTP error " + std::to_string(status) + forQuery(),
                    "http_" + std::to_string(status));
    }
    const std::string& page = outcome->body;
    if (page.empty()) return fail(prefix + " response empty" + forQuery(), "empty_response");
    logger_.debug(prefix + " response bytes: " + std::to_string(page.size()));
    if (!isValidUTF8(page)) return fail(prefix + " response decode failed" + forQuery(), "decode_failed");

    std::vector<WebSearchHit> items;
    switch (engine) {
        case WebSearchEngine::google: items = parseGoogleResults(page); break;
        case WebSearchEngine::duckDuckGo: items = parseDuckDuckGoResults(page); break;
        case WebSearchEngine::brave: items = parseBraveResults(page); break;
    }
    // Only hits count as an answer. If a page without hits counted too, a wall met on query after
    // query would be logged as an error each time.
    if (!items.empty()) failures_.answered(engine);
    logger_.info(prefix + " parsed " + std::to_string(items.size()) + " items" + forQuery());
    // No hits from Brave is a result and not a failure, as no engine is left to ask.
    if (!items.empty() || engine == WebSearchEngine::brave) return finish(key, std::move(items));
    if (engine == WebSearchEngine::duckDuckGo)
        return fail(prefix + " returned 0 items" + forQuery(), "empty_items");
    // A wall is named only for a page without results: a good page may well quote the same words.
    if (isGoogleConsentPage(page)) return fail(prefix + " blocked by consent page" + forQuery(), "consent");
    if (isGoogleJavaScriptPage(page))
        return fail(prefix + " blocked by JS requirement" + forQuery(), "js_required");
    if (isGoogleUnusualTrafficPage(page)) {
        return fail(prefix + " blocked by unusual traffic page" + forQuery(), "unusual_traffic");
    }
    fail(prefix + " returned 0 items" + forQuery(), "empty");
}

// Must not be called for Brave: it would choose Brave again, without end.
void WebSearchProvider::fallBack(WebSearchEngine failed, const std::string& key, const std::string& reason) {
    const WebSearchEngine next =
        failed == WebSearchEngine::google ? WebSearchEngine::duckDuckGo : WebSearchEngine::brave;
    logger_.info(std::string(namesOf(next).requestName) +
                 " fallback for query: " + std::string(kPrivateQuery) + ", reason: " + reason);
    searchEngine(next, key);
}

// Ends the search for a key. Clearing the running mark, storing the hits and taking the
// completions happen in one hold, so a concurrent search either joins this batch or finds the new
// cache entry.
void WebSearchProvider::finish(const std::string& key, std::vector<WebSearchHit> items) {
    std::vector<Completion> completions;
    {
        std::lock_guard hold(lock_);
        inFlight_.erase(key);
        storeCacheEntry(key, items);
        if (auto waiting = pending_.find(key); waiting != pending_.end()) {
            completions = std::move(waiting->second);
            pending_.erase(waiting);
        }
    }
    // The completions run after lock_ is released, so one of them may call search again without
    // deadlock.
    runtime_.mainQueue().async([weak = weak_from_this(), completions = std::move(completions), items] {
        if (weak.expired()) return;
        for (const auto& completion : completions) {
            if (completion) completion(items);
        }
    });
}

// The caller holds lock_. An empty list is stored like any other, so it replaces earlier hits and
// answers the query until kCacheTTL has passed.
void WebSearchProvider::storeCacheEntry(const std::string& key, const std::vector<WebSearchHit>& items) {
    cache_[key] = CacheEntry{items, runtime_.monotonicNow()};
    if (cache_.size() > kMaxCacheEntries) evictOldestExcept(key);
}

// Removes the entries fetched longest ago until kMaxCacheEntries remain. The caller holds lock_
// and has checked that the cache is over its limit; otherwise the unsigned subtraction below would
// wrap.
void WebSearchProvider::evictOldestExcept(const std::string& newest) {
    std::vector<std::pair<double, std::string>> byAge;
    for (const auto& [cachedKey, entry] : cache_) {
        // The new entry is left out so that it cannot be evicted itself when fetch times are
        // equal.
        if (cachedKey != newest) byAge.emplace_back(entry.fetchedAt, cachedKey);
    }
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // With one entry over the limit this is 1, and only the oldest goes.
    const std::size_t excess = cache_.size() - kMaxCacheEntries;
    for (std::size_t i = 0; i < excess && i < byAge.size(); ++i) cache_.erase(byAge[i].second);
}

}  // namespace qvt
