// The typed document search of DocumentSearchProvider: one Spotlight query over the home folder per
// normalised query, cached for a minute, joined by every caller who asks while it runs.
#include <algorithm>
#include <unordered_set>

#include "foundation/encoding/UnicodeText.h"
#include "search/documents/DocumentSearchProvider.h"

namespace qvt {

namespace {

// A limit outside 1...60 is pulled into that range: 0 gives one hit, 500 gives sixty. The minimum
// with the list's size keeps the end iterator inside the vector, so an empty list yields an empty
// answer.
std::vector<DocumentSearchHit> firstHits(const std::vector<DocumentSearchHit>& hits, int limit) {
    auto count = std::min(hits.size(), static_cast<std::size_t>(std::clamp(limit, 1, 60)));
    return {hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

// Answers at once from the cache and, on a miss, parks the completion until finishSpotlightQuery
// hands over the result. When the returned flag is false, the completion is dropped without being
// called.
std::pair<std::vector<DocumentSearchHit>, bool> DocumentSearchProvider::search(
    const std::optional<std::string>& query, int limit, Completion completion) {
    if (!query) return searchIndex(limit);
    // Trimming and lowercasing make " Report" and "report" one key, so they share one cache entry
    // and one running query.
    auto key = lowercased(trimmingWhitespaceAndNewlines(*query));
    if (key.empty()) return searchIndex(limit);
    double now = ports_.runtime.monotonicNow();
    std::vector<DocumentSearchHit> base;
    bool startQuery = false;
    {
        std::lock_guard guard(lock_);
        auto cached = spotlightCache_.find(key);
        // An entry fetched at 100.0 is served up to just before 160.0; from then on a new query is
        // needed.
        if (cached != spotlightCache_.end() && now - cached->second.fetchedAt < kSpotlightCacheTTL) {
            auto hits = firstHits(cached->second.items, limit);
            // What the user searches for is theirs: the query never reaches the log in the clear.
            logger_.debug("Spotlight doc search cache hit for query: <private>");
            return {std::move(hits), false};
        }
        // Expired hits are still returned as a provisional answer while the new query runs.
        if (cached != spotlightCache_.end()) base = cached->second.items;
        // Parking the completion and marking the key in flight happen under one lock.
        // finishSpotlightQuery clears both under the same lock, so a caller either joins the
        // running query before its list is taken or starts a new one.
        spotlightPending_[key].push_back(std::move(completion));
        startQuery = spotlightInFlight_.insert(key).second;
    }
    logger_.debug("Spotlight doc search cache miss for query: <private>");
    if (startQuery) {
        onBuildQueue([key](DocumentSearchProvider& self) { self.runSpotlightQuery(key); });
    }
    return {firstHits(base, limit), true};
}

// Runs on the build queue. Each way out goes through finishSpotlightQuery; a return without it
// would leave the key in flight, and later callers would wait for an answer that never comes.
void DocumentSearchProvider::runSpotlightQuery(const std::string& key) {
    auto query = ports_.metadata.createQuery(spotlightQueryString(key));
    if (!query) return finishSpotlightQuery(key, {});
    query->setSearchScopes({MetadataScope::path(ports_.fileSystem.homeDirectory())});
    if (!query->execute()) {
        logger_.error("Spotlight doc search failed to execute for query: <private>");
        return finishSpotlightQuery(key, {});
    }
    std::vector<DocumentSearchHit> hits;
    std::unordered_set<std::string> seen;
    // Two limits apply: at most 800 results are looked at and at most 60 kept. Results without a
    // path, repeated paths and rejected documents use up the first limit but not the second.
    auto count = std::min(query->resultCount(), kMaxSpotlightScanItems);
    for (std::size_t i = 0; i < count && hits.size() < kMaxSpotlightStoredItems; ++i) {
        auto path = query->stringAttribute(i, kMDItemPath);
        if (!path || !seen.insert(*path).second) continue;
        MetadataAttributes item{{kMDItemPath, *path}};
        for (const char* name :
             {kMDItemFSName, kMDItemFSContentChangeDate, kMDItemContentType, kMDItemFSSize}) {
            if (auto value = query->attribute(i, name)) item.emplace(name, std::move(*value));
        }
        auto document = documentFromMetadata(item, ports_.catalog);
        if (document) hits.push_back(hitFor(*document));
    }
    finishSpotlightQuery(key, std::move(hits));
}

void DocumentSearchProvider::finishSpotlightQuery(const std::string& key,
                                                  std::vector<DocumentSearchHit> hits) {
    std::vector<Completion> waiting;
    {
        std::lock_guard guard(lock_);
        // A failed query arrives here as an empty list and is cached like any other, replacing
        // older hits for the key.
        spotlightCache_[key] = SpotlightCacheEntry{hits, ports_.runtime.monotonicNow()};
        spotlightInFlight_.erase(key);
        if (auto it = spotlightPending_.find(key); it != spotlightPending_.end()) {
            waiting = std::move(it->second);
            spotlightPending_.erase(it);
        }
        while (spotlightCache_.size() > kMaxSpotlightCacheEntries) {
            auto oldest = std::min_element(
                spotlightCache_.begin(), spotlightCache_.end(),
                [](const auto& a, const auto& b) { return a.second.fetchedAt < b.second.fetchedAt; });
            spotlightCache_.erase(oldest);
        }
    }
    // Completions run after the lock is released, so one that calls search again does not block on
    // the non-recursive mutex.
    ports_.runtime.mainQueue().async([waiting = std::move(waiting), hits = std::move(hits)] {
        for (const auto& completion : waiting) {
            if (completion) completion(hits);
        }
    });
}

}  // namespace qvt
