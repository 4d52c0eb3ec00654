/*
 * Answers a search query in two stages: an immediate reply built from what the sources return at
 * once, and later events for the web view that asked. handleSearchQuery picks one source or the
 * combined fill, and replyPayload makes the final cut. Documents and web report back through the
 * callback handed to their source. The live application search instead runs on liveQueue_, returns
 * to the main queue and must still match the generation kept in generations_. All three late paths
 * end in sendLateResults.
 */
#include "app/search/SearchQueryOrchestrator.h"

#include <algorithm>

#include "app/search/SettingsSearchCatalogue.h"
#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

constexpr int kMaxLimit = SearchQueryRequest::kMaxLimit;

// Brings a limit into 1 to 60, so 0 or a negative number still asks for one result and the
// narrowing to int cannot overflow.
int clampLimit(std::int64_t limit) {
    return static_cast<int>(std::clamp<std::int64_t>(limit, 1, kMaxLimit));
}

void append(std::vector<SearchResultItemPayload>& to, std::vector<SearchResultItemPayload> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Stops at 0 when a source returned more than it was asked for: limit 20 with 23 items present
// gives 0, not -3.
int remainingSlots(int limit, std::size_t present) {
    return std::max(limit - static_cast<int>(present), 0);
}

JSONValue::Object replyPayload(std::vector<SearchResultItemPayload> items,
                               const std::vector<SearchResultItemPayload>& recommended,
                               const std::vector<SearchResultItemPayload>& history, bool isIndexing,
                               int limit) {
    // The immediate document hits are appended without a cut of their own, so the limit is
    // enforced here. Only "items" is shortened; the other two lists go out as given.
    if (items.size() > static_cast<std::size_t>(limit)) items.resize(static_cast<std::size_t>(limit));
    return {{"items", searchResultItemsPayload(items)},
            {"recommended", searchResultItemsPayload(recommended)},
            {"history", searchResultItemsPayload(history)},
            {"isIndexing", isIndexing}};
}

}  // namespace

// The constructor is private, which rules out make_shared. The object has to be owned by a
// shared_ptr, because the late callbacks get their weak reference from weak_from_this.
std::shared_ptr<SearchQueryOrchestrator> SearchQueryOrchestrator::create(Dependencies dependencies) {
    return std::shared_ptr<SearchQueryOrchestrator>(new SearchQueryOrchestrator(std::move(dependencies)));
}

// Members are initialised in declaration order, so dependencies_ must stay declared before
// liveQueue_, whose initialiser reads the runtime from it.
SearchQueryOrchestrator::SearchQueryOrchestrator(Dependencies dependencies)
    : logger_(dependencies.log, "Search"),
      dependencies_(std::move(dependencies)),
      liveQueue_(dependencies_.runtime.makeSerialQueue(std::string(kLiveQueueLabel),
                                                       QualityOfService::userInitiated)) {}

JSONValue::Object SearchQueryOrchestrator::handleSearchQuery(const SearchQueryRequest& request,
                                                             const std::shared_ptr<WebView>& webView) {
    const auto& sources = dependencies_.sources;
    // Sources are optional closures, and calling an empty std::function throws, hence the test
    // before each call here and below.
    if (sources.prepareApplications) sources.prepareApplications();
    if (sources.prepareDocuments) sources.prepareDocuments();
    static const std::set<std::string, std::less<>> kCategories = {"apps", "documents", "web", "more"};
    // Any other category, "all" for instance, is not an error but falls through to the combined
    // search. The comparison is exact and relies on the request having lower-cased the category.
    if (request.category && kCategories.contains(*request.category)) return singleCategory(request, webView);
    return combinedSearch(request, webView);
}

// Expects a category that handleSearchQuery has already matched, since it dereferences the
// optional unchecked and takes whatever is left in the last branch as "more". The one source gets
// the whole limit.
JSONValue::Object SearchQueryOrchestrator::singleCategory(const SearchQueryRequest& request,
                                                          const std::shared_ptr<WebView>& webView) {
    const int limit = request.limit;
    const std::string& category = *request.category;
    SourceResult result;
    if (category == "apps") {
        result = appSearchResults(request, limit, true, category, webView);
    } else if (category == "documents") {
        result = documentSearchResults(request, limit, category, webView);
    } else if (category == "web") {
        // Without this test a blank query would still produce an item, because webFallbackResults
        // never returns an empty list.
        if (!request.isQueryEmpty()) result = webSearchResults(request, limit, category, webView);
    } else {
        result.items = settingsSearchResults(request.query, limit);
    }
    return replyPayload(std::move(result.items), {}, {}, result.isIndexing, limit);
}

// Fills the reply source by source, each getting at most its own cap and the slots still free. The
// application caps start from the uncapped raw limit but never exceed 10, so the narrowing casts
// are in range; the shared budget is the limit of at most 60.
JSONValue::Object SearchQueryOrchestrator::combinedSearch(const SearchQueryRequest& request,
                                                          const std::shared_ptr<WebView>& webView) {
    const int limit = request.limit;
    const std::int64_t raw = request.rawLimit;
    const bool isEmpty = request.isQueryEmpty();
    int appCap = static_cast<int>(std::min<std::int64_t>(raw, 10));
    int documentCap = 12;
    if (isEmpty) {
        const int recommendedCount = static_cast<int>(std::min<std::int64_t>(raw, 2));
        // With a limit of 20 this asks for 2 recommended and 18 history entries; with a limit of 1
        // it asks for 1 and 0.
        auto lists = recentAndRecommendedResults(recommendedCount, remainingSlots(limit, recommendedCount));
        if (!lists.recommended.empty() || !lists.history.empty()) {
            Items items = lists.recommended;
            // The history is passed as an lvalue and therefore copied, so the reply below can
            // still list it separately.
            append(items, lists.history);
            return replyPayload(std::move(items), lists.recommended, lists.history, false, limit);
        }
        // Reached for an empty query only when history and pinned applications gave nothing; plain
        // applications and documents then fill in, with smaller caps.
        appCap = static_cast<int>(std::min<std::int64_t>(raw, 6));
        documentCap = 8;
    }

    auto apps = appSearchResults(request, appCap, isEmpty, "all", webView);
    Items items = std::move(apps.items);
    bool isIndexing = apps.isIndexing;
    int remaining = remainingSlots(limit, items.size());
    if (remaining >= 1) {
        // With limit 20 and 4 applications, 16 slots remain and documents are asked for 12. If
        // that search is pending, 16 - 12 = 4 slots go to the settings; if it has ended with 3
        // hits, 20 - 7 = 13 do.
        const int count = std::min(documentCap, remaining);
        auto documents = documentSearchResults(request, count, "all", webView);
        append(items, std::move(documents.items));
        isIndexing = isIndexing || documents.isIndexing;
        // Slots of a pending document search stay free for its late results.
        remaining =
            documents.isIndexing ? std::max(remaining - count, 0) : remainingSlots(limit, items.size());
    }
    if (remaining > 0) append(items, settingsSearchResults(request.query, remaining));
    const int webLimit = remainingSlots(limit, items.size());
    if (webLimit >= 1 && !isEmpty) {
        auto web = webSearchResults(request, webLimit, "all", webView);
        append(items, std::move(web.items));
        // One pending source is enough to mark the whole reply as still indexing.
        isIndexing = isIndexing || web.isIndexing;
    }
    return replyPayload(std::move(items), {}, {}, isIndexing, limit);
}

// With a query, starts the live search for late results and answers from the application index
// meanwhile. Without one, lists pinned applications first if asked to, then fills up from the
// index, skipping those already listed.
SearchQueryOrchestrator::SourceResult SearchQueryOrchestrator::appSearchResults(
    const SearchQueryRequest& request, int limit, bool isPinnedFirst, const std::string& category,
    const std::shared_ptr<WebView>& webView) {
    limit = clampLimit(limit);
    const auto& sources = dependencies_.sources;
    SourceResult result;
    // Every query of a web view, an empty one too, makes its earlier live searches stale.
    const std::int64_t generation = webView ? advanceGeneration(webView) : 0;
    if (!request.isQueryEmpty()) {
        if (webView)
            runSpotlightAppSearch(*request.query, limit, generation,
                                  {request.queryText(), category, webView});
        // Tested after the live search has been started, so late results can arrive even where no
        // index source is set.
        if (!sources.searchApplications) return result;
        auto matches = sources.searchApplications(request.query, 0, limit);
        for (const auto& application : matches.applications) result.items.push_back(appItem(application));
        result.isIndexing = matches.isIndexing;
        return result;
    }
    std::set<std::string> ids;
    if (isPinnedFirst && sources.pinnedApplications) {
        for (const auto& pinned : sources.pinnedApplications()) {
            if (result.items.size() >= static_cast<std::size_t>(limit)) break;
            result.items.push_back(appItem(pinned));
            ids.insert(pinned.bundleIdentifier);
        }
    }
    if (result.items.size() >= static_cast<std::size_t>(limit) || !sources.searchApplications) return result;
    // Twice the limit is requested because entries already pinned are dropped below. With limit 6
    // and 4 pinned, 12 are requested; dropping those 4 leaves up to 8 for the 2 open slots.
    auto matches = sources.searchApplications(std::nullopt, 0, limit * 2);
    for (const auto& application : matches.applications) {
        if (result.items.size() >= static_cast<std::size_t>(limit)) break;
        if (ids.contains(application.bundleIdentifier)) continue;
        result.items.push_back(appItem(application));
    }
    result.isIndexing = matches.isIndexing;
    return result;
}

// Returns the hits at hand, and passes a callback for the rest that holds the orchestrator weakly
// and owns copies of the query and category. The callback does not change queues, so the source
// has to invoke it on the main queue.
SearchQueryOrchestrator::SourceResult SearchQueryOrchestrator::documentSearchResults(
    const SearchQueryRequest& request, int limit, const std::string& category,
    const std::shared_ptr<WebView>& webView) {
    SourceResult result;
    if (!dependencies_.sources.searchDocuments) return result;
    LateTarget target{request.queryText(), category, webView};
    auto answer = dependencies_.sources.searchDocuments(
        request.query, limit, [weak = weak_from_this(), target, limit](std::vector<DocumentSearchHit> hits) {
            auto self = weak.lock();
            if (!self) return;
            if (hits.size() > static_cast<std::size_t>(std::max(limit, 0)))
                hits.resize(static_cast<std::size_t>(limit));
            Items items;
            for (const auto& hit : hits) items.push_back(documentItem(hit));
            // Sent even when there are no hits, since this event is what tells the web view that
            // the pending search has ended.
            self->sendLateResults("search.documentResults", "Document", items, target);
        });
    for (const auto& hit : answer.hits) result.items.push_back(documentItem(hit));
    result.isIndexing = answer.isPending;
    return result;
}

// Immediate and late hits both pass through webFallbackResults, so each answer holds at least one
// item, even when no web source is set.
SearchQueryOrchestrator::SourceResult SearchQueryOrchestrator::webSearchResults(
    const SearchQueryRequest& request, int limit, const std::string& category,
    const std::shared_ptr<WebView>& webView) {
    SourceResult result;
    const std::string query = request.queryText();
    WebSearchAnswer answer;
    if (dependencies_.sources.searchWeb) {
        LateTarget target{query, category, webView};
        answer = dependencies_.sources.searchWeb(
            query, limit, [weak = weak_from_this(), target, limit](std::vector<WebSearchHit> hits) {
                auto self = weak.lock();
                if (!self) return;
                auto items = self->webFallbackResults(hits, target.query, limit);
                self->sendLateResults("search.webResults", "Web", items, target);
            });
    }
    result.items = webFallbackResults(answer.hits, query, limit);
    result.isIndexing = answer.isPending;
    return result;
}

// The set of used ids keeps an entry from appearing twice across both lists. History is filled
// before pinned applications top up the recommendations, so the top-up also skips whatever the
// history already shows.
SearchQueryOrchestrator::EmptyQueryLists SearchQueryOrchestrator::recentAndRecommendedResults(
    int recommendedCount, int historyCount) {
    EmptyQueryLists lists;
    std::set<std::string> used;
    if (recommendedCount >= 1) {
        for (const auto& entry : dependencies_.history.recentEntries(recommendedCount)) {
            lists.recommended.push_back(historyItem(entry));
            used.insert(entry.id);
        }
    }
    if (historyCount >= 1) {
        auto stored = dependencies_.history.storedEntries();
        // Looks at as many extra entries as were recommended, because those may turn up again and
        // be skipped: 18 wanted plus 2 recommended considers 20. The total stays within 1 to 60.
        const auto considered = static_cast<std::size_t>(
            std::clamp(historyCount + static_cast<int>(lists.recommended.size()), 1, kMaxLimit));
        if (stored.size() > considered) stored.resize(considered);
        for (const auto& entry : stored) {
            if (lists.history.size() >= static_cast<std::size_t>(historyCount)) break;
            if (used.insert(entry.id).second) lists.history.push_back(historyItem(entry));
        }
    }
    if (lists.recommended.size() < static_cast<std::size_t>(recommendedCount)) {
        const int missing = recommendedCount - static_cast<int>(lists.recommended.size());
        append(lists.recommended, pinnedAppResults(missing, used));
    }
    return lists;
}

SearchQueryOrchestrator::Items SearchQueryOrchestrator::pinnedAppResults(
    int count, const std::set<std::string>& skippedIds) {
    Items items;
    if (count < 1 || !dependencies_.sources.pinnedApplications) return items;
    // Works on a copy, so the caller's set is untouched while duplicates among the pinned
    // applications are caught too.
    std::set<std::string> taken = skippedIds;
    for (const auto& pinned : dependencies_.sources.pinnedApplications()) {
        if (items.size() >= static_cast<std::size_t>(count)) break;
        auto item = appItem(pinned);
        if (taken.insert(item.id).second) items.push_back(std::move(item));
    }
    return items;
}

SearchQueryOrchestrator::Items SearchQueryOrchestrator::webFallbackResults(
    const std::vector<WebSearchHit>& hits, std::string_view query, int limit) {
    Items items;
    const auto max = static_cast<std::size_t>(clampLimit(limit));
    for (const auto& hit : hits) {
        if (items.size() >= max) break;
        items.push_back(webItem(hit));
    }
    // Gives the user a web item to pick when there are no hits. The log line keeps the query text
    // out.
    if (items.empty()) {
        logger_.info("Web search fallback used for query: <private>");
        items.push_back(webSearchFallbackItem(query));
    }
    return items;
}

SearchQueryOrchestrator::Items SearchQueryOrchestrator::settingsSearchResults(
    const std::optional<std::string>& query, int limit) {
    std::optional<std::string> documents;
    if (dependencies_.documentsFolder) documents = dependencies_.documentsFolder();
    // The qualification is needed: the member function of the same name hides the free one, and an
    // unqualified call would not compile with three arguments.
    return qvt::settingsSearchResults(query, limit, documents);
}

// Drops entries of closed web views first, so an identifier that is used again starts afresh. A
// new entry counts from 0, which makes the first number handed out 1.
std::int64_t SearchQueryOrchestrator::advanceGeneration(const std::shared_ptr<WebView>& webView) {
    std::erase_if(generations_, [](const auto& entry) { return entry.second.webView.expired(); });
    auto& generation = generations_[webView->identifier()];
    generation.webView = webView;
    return ++generation.number;
}

// The 0 for an unknown web view never equals a number from advanceGeneration, so late results for
// a dropped entry cannot match.
std::int64_t SearchQueryOrchestrator::generation(const WebView& webView) const {
    auto it = generations_.find(webView.identifier());
    return it == generations_.end() ? 0 : it->second.number;
}

void SearchQueryOrchestrator::runSpotlightAppSearch(std::string query, int limit, std::int64_t generation,
                                                    LateTarget target) {
    query = trimmingWhitespaceAndNewlines(query);
    const auto& bind = dependencies_.sources.liveApplicationSearch;
    if (query.empty() || !bind) return;
    // The search is bound here, on the main queue, so the worker never touches the orchestrator
    // or its sources.
    auto search = bind();
    if (!search) return;
    // The main queue is captured by reference and must outlive the block. The worker only tests
    // the weak pointer and never locks it, so it cannot end up destroying the orchestrator off the
    // main queue.
    liveQueue_->async([weak = weak_from_this(), search = std::move(search),
                       &main = dependencies_.runtime.mainQueue(), query = std::move(query), limit, generation,
                       target = std::move(target)] {
        if (weak.expired()) return;
        auto applications = search(query, limit);
        // Finding nothing sends no event; the applications from the immediate reply simply stand.
        if (applications.empty()) return;
        Items items;
        for (const auto& application : applications) items.push_back(appItem(application));
        // Back to the main queue, because generations_ has no lock and is used only there.
        main.async([weak, items = std::move(items), generation, target] {
            if (auto self = weak.lock()) self->deliverSpotlightAppResults(items, generation, target);
        });
    });
}

void SearchQueryOrchestrator::deliverSpotlightAppResults(Items items, std::int64_t generation,
                                                         const LateTarget& target) {
    auto webView = target.webView.lock();
    // Typing "s" and then "sa" starts searches 1 and 2; once 2 is current, results of 1 are
    // dropped here. The explicit this is needed because the parameter hides the member function.
    if (!webView || this->generation(*webView) != generation) return;
    sendLateResults("search.appResults", "App", items, target);
}

// Last step for all late results. The web view is locked again here because it may have closed
// while the source was working; the results are then dropped silently.
void SearchQueryOrchestrator::sendLateResults(std::string_view type, std::string_view logName,
                                              const Items& items, const LateTarget& target) {
    auto webView = target.webView.lock();
    if (!webView || !dependencies_.sendEvent) return;
    logger_.debug(std::string(logName) + " search results update: query <private> category " +
                  target.category + " items " + std::to_string(items.size()) + " indexing false");
    // The query and category are echoed so that the receiver can match the event to its request. A
    // query "Saf" also goes out normalised as "saf".
    JSONValue::Object payload{{"query", target.query},
                              {"queryNormalized", lowercased(trimmingWhitespaceAndNewlines(target.query))},
                              {"category", target.category},
                              {"items", searchResultItemsPayload(items)},
                              {"isIndexing", false}};
    dependencies_.sendEvent(std::string(type), std::move(payload), *webView);
}

}  // namespace qvt
