// SearchSources: where "search.query" takes its results from, as callables the composition root
// connects to the application index, the pinned applications, the document index and web search.
//
//   SearchSources sources;
//   sources.searchApplications = [index](const auto& query, int offset, int limit) {
//       return index->search(query, offset, limit);
//   };
//
// A source left empty contributes nothing (and never reports that it is still working).
// Thread affinity: every source is called on the main queue, except the live application search
// that `liveApplicationSearch` hands out, which blocks and runs on the search's own serial queue;
// completions are expected on the main queue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/search/SearchResultItem.h"
#include "search/documents/DocumentSearchHit.h"
#include "search/web/WebSearchHit.h"

namespace qvt {

struct ApplicationMatches {
    std::vector<SearchApplication> applications;
    // The index is still being built, so more applications may match later.
    bool isIndexing = false;
};

struct DocumentSearchAnswer {
    std::vector<DocumentSearchHit> hits;
    // For a query: the completion will be called with the live answer. Without one: the index is
    // still being built.
    bool isPending = false;
};

struct WebSearchAnswer {
    std::vector<WebSearchHit> hits;
    // The completion will be called with the fetched answer.
    bool isPending = false;
};

struct SearchSources {
    using DocumentCompletion = std::function<void(std::vector<DocumentSearchHit>)>;
    using WebCompletion = std::function<void(std::vector<WebSearchHit>)>;
    using LiveApplicationSearch =
        std::function<std::vector<SearchApplication>(const std::string& query, int limit)>;

    // Asks the application index to build itself when it is empty and no build runs.
    std::function<void()> prepareApplications;
    // The index's applications whose name or bundle identifier contains the query (every one for
    // none), after `offset`, at most `limit`; at once, from memory.
    std::function<ApplicationMatches(const std::optional<std::string>& query, int offset, int limit)>
        searchApplications;
    // A live search of the platform's file index for applications matching every word of the
    // query, in the file index's order. Asked for on the main queue when a search is queued; the
    // search itself blocks and is called on the search's own serial queue.
    std::function<LiveApplicationSearch()> liveApplicationSearch;
    // The pinned applications that still resolve, in pin order.
    std::function<std::vector<SearchApplication>()> pinnedApplications;

    // Asks the document index to exist or be built; cheap when it does.
    std::function<void()> prepareDocuments;
    // The documents for the query (the most recent ones for none) at hand; when pending, the
    // completion is called once, later, with the live answer.
    std::function<DocumentSearchAnswer(const std::optional<std::string>& query, int limit,
                                       DocumentCompletion completion)>
        searchDocuments;

    // The web results at hand; when pending, the completion is called once, later, with the fetch.
    std::function<WebSearchAnswer(const std::string& query, int limit, WebCompletion completion)> searchWeb;
};

}  // namespace qvt
