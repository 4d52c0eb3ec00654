// SearchQueryOrchestrator: one "search.query" fanned out over the search's sources, answered at
// once with what is at hand, the slower results following as events to the web view that asked.
//
//   auto search = SearchQueryOrchestrator::create({runtime, log, sources, history, documentsFolder,
//                                                  sendEvent});
//   JSONValue::Object reply = search->handleSearchQuery(SearchQueryRequest::read(payload), webView);
//   // later: "search.appResults", "search.documentResults", "search.webResults" to that web view
//
// The combined search fills its limit from the applications, the documents, the settings
// catalogue with its fixed items and the web, in that order; with no query it offers the most used
// and most recent opened results (and the pinned applications) instead. A category ("apps",
// "documents", "web", "more") asks one source alone.
//
// Live application results carry a generation per asking web view: every query of that view,
// empty ones included, makes the earlier live searches stale, so a cleared field gets no late
// applications and the search panel and the start menu never drop each other's results. A live
// search is only started for a web view that can receive it. Document and web answers carry no
// generation; the web application tells them apart by their query and category.
//
// Log lines never carry the searched text. Thread affinity: main queue; the live application
// search runs on the serial queue "com.quorvantile.macos.search.apps.spotlight". Every closure holds
// the orchestrator and the web view weakly, and a late result for either that is gone is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/search/SearchQueryRequest.h"
#include "app/search/SearchResultItem.h"
#include "app/search/SearchSources.h"
#include "foundation/json/JSONValue.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"
#include "search/history/SearchHistoryStore.h"

namespace qvt {

class SearchQueryOrchestrator : public std::enable_shared_from_this<SearchQueryOrchestrator> {
public:
    static constexpr std::string_view kLiveQueueLabel = "com.quorvantile.macos.search.apps.spotlight";

    using SendEvent =
        std::function<void(const std::string& type, JSONValue::Object payload, WebView& webView)>;

    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        SearchSources sources;
        SearchHistoryStore& history;
        // The user's Documents folder, for the fixed "Documents" item; nothing when there is none.
        std::function<std::optional<std::string>()> documentsFolder;
        // Sends an event to one web view; does nothing while there is no bridge.
        SendEvent sendEvent;
    };

    static std::shared_ptr<SearchQueryOrchestrator> create(Dependencies dependencies);

    // The immediate reply: {"items", "recommended", "history", "isIndexing"}.
    JSONValue::Object handleSearchQuery(const SearchQueryRequest& request,
                                        const std::shared_ptr<WebView>& webView);

    // The newest live application search of the web view (0 before its first query).
    std::int64_t generation(const WebView& webView) const;

private:
    using Items = std::vector<SearchResultItemPayload>;
    struct SourceResult {
        Items items;
        bool isIndexing = false;
    };
    struct EmptyQueryLists {
        Items recommended;
        Items history;
    };
    // What one source's late results are sent for.
    struct LateTarget {
        std::string query;
        std::string category;
        std::weak_ptr<WebView> webView;
    };

    explicit SearchQueryOrchestrator(Dependencies dependencies);

    JSONValue::Object singleCategory(const SearchQueryRequest& request,
                                     const std::shared_ptr<WebView>& webView);
    JSONValue::Object combinedSearch(const SearchQueryRequest& request,
                                     const std::shared_ptr<WebView>& webView);

    SourceResult appSearchResults(const SearchQueryRequest& request, int limit, bool isPinnedFirst,
                                  const std::string& category, const std::shared_ptr<WebView>& webView);
    SourceResult documentSearchResults(const SearchQueryRequest& request, int limit,
                                       const std::string& category, const std::shared_ptr<WebView>& webView);
    SourceResult webSearchResults(const SearchQueryRequest& request, int limit, const std::string& category,
                                  const std::shared_ptr<WebView>& webView);
    EmptyQueryLists recentAndRecommendedResults(int recommendedCount, int historyCount);
    Items pinnedAppResults(int count, const std::set<std::string>& skippedIds);
    Items webFallbackResults(const std::vector<WebSearchHit>& hits, std::string_view query, int limit);
    Items settingsSearchResults(const std::optional<std::string>& query, int limit);

    std::int64_t advanceGeneration(const std::shared_ptr<WebView>& webView);
    void runSpotlightAppSearch(std::string query, int limit, std::int64_t generation, LateTarget target);
    void deliverSpotlightAppResults(Items items, std::int64_t generation, const LateTarget& target);
    void sendLateResults(std::string_view type, std::string_view logName, const Items& items,
                         const LateTarget& target);

    Logger logger_;
    Dependencies dependencies_;
    std::shared_ptr<DispatchQueue> liveQueue_;
    struct Generation {
        std::weak_ptr<WebView> webView;
        std::int64_t number = 0;
    };
    // By web view identifier; entries of closed web views are dropped as new ones come.
    std::map<std::uint64_t, Generation> generations_;
};

}  // namespace qvt
