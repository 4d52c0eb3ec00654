/*
 * Implements the scripted sources and the fixture around them. make() wraps the fields of
 * ScriptedSources in the callbacks the orchestrator expects; each callback records what it was
 * asked and answers from those fields. The fixture passes the callbacks to the orchestrator
 * together with a sink that stores late events, which events() and ids() then reduce to something
 * easy to compare.
 */
#include "unit/app/search/SearchTestSupport.h"

#include <algorithm>

#include "foundation/encoding/UnicodeText.h"

namespace qvt::test {

// The callbacks read the fields when called, so a test may change an answer after the orchestrator
// exists. They hold a plain pointer to this object, which must outlive them.
SearchSources ScriptedSources::make() {
    SearchSources made;
    made.searchApplications = [this](const std::optional<std::string>& query, int offset, int limit) {
        ApplicationMatches matches{{}, isApplicationIndexIndexing};
        for (const auto& app : applications) {
            if (query && !query->empty() &&
                lowercased(app.name).find(lowercased(*query)) == std::string::npos)
                continue;
            // Only matching applications use up the offset. With A, B and C matching, offset 1 and
            // limit 1, A is skipped, B is kept and C finds the list full.
            if (offset-- > 0) continue;
            if (matches.applications.size() < static_cast<std::size_t>(limit))
                matches.applications.push_back(app);
        }
        return matches;
    };
    // The query is recorded in the inner function, that is when the search runs, not when it is
    // prepared.
    made.liveApplicationSearch = [this]() -> SearchSources::LiveApplicationSearch {
        return [this](const std::string& query, int) {
            liveQueries.push_back(query);
            return liveApplications;
        };
    };
    made.pinnedApplications = [this] {
        ++pinnedReads;
        return pinned;
    };
    made.searchDocuments = [this](const std::optional<std::string>&, int limit,
                                  SearchSources::DocumentCompletion completion) {
        documentLimits.push_back(limit);
        // Without the pending flag the completion is discarded uncalled, and the answer returned
        // below is the only one.
        if (isDocumentSearchPending) documentCompletions.push_back(std::move(completion));
        auto hits = documentsAtHand;
        if (hits.size() > static_cast<std::size_t>(limit)) hits.resize(static_cast<std::size_t>(limit));
        return DocumentSearchAnswer{hits, isDocumentSearchPending};
    };
    made.searchWeb = [this](const std::string&, int limit, SearchSources::WebCompletion completion) {
        // The limit is recorded but not applied: all of webAtHand is returned, unlike the
        // documents above.
        webLimits.push_back(limit);
        if (isWebPending) webCompletions.push_back(std::move(completion));
        return WebSearchAnswer{webAtHand, isWebPending};
    };
    return made;
}

SearchFixture::SearchFixture() {
    search = SearchQueryOrchestrator::create({
        runtime,
        log,
        sources->make(),
        history,
        [this] { return documentsFolder; },
        [this](const std::string& type, JSONValue::Object payload, WebView& webView) {
            // Stores the view's identifier, not the view, so a recorded event cannot keep a closed
            // view alive.
            sent.push_back({type, std::move(payload), webView.identifier()});
        },
    });
}

JSONValue::Object SearchFixture::query(std::optional<JSONValue::Object> payload,
                                       const std::shared_ptr<sim::SimWebView>& webView) {
    return search->handleSearchQuery(SearchQueryRequest::read(payload), webView);
}

std::vector<SentEvent> SearchFixture::events(std::string_view type) const {
    std::vector<SentEvent> found;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                 [&](const auto& e) { return e.type == type; });
    return found;
}

// Each item must be an object with a string "id"; nothing here checks for a missing one.
std::vector<std::string> SearchFixture::ids(const JSONValue& items) {
    std::vector<std::string> found;
    for (const auto& item : *items.asArray()) found.push_back(*item.find("id")->asString());
    return found;
}

}  // namespace qvt::test
