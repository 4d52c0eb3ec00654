// Shared fixtures of the search tests: scripted sources and a recording of the late events.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/SearchQueryOrchestrator.h"
#include "app/search/SearchSources.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimWebView.h"
#include "search/history/SearchHistoryStore.h"

namespace qvt::test {

// The bundle-style id is what tests look for behind the "app:" prefix, so "Mail" becomes
// "app:com.example.Mail" in a reply.
inline SearchApplication application(const std::string& name) {
    return {"com.example." + name, name, "/Applications/" + name + ".app", "icon-" + name};
}

// The path lies in the folder that the fixture names as its documents folder, and ids such as
// "document:/Users/user/Documents/doc0" are built on it.
inline DocumentSearchHit document(const std::string& name, double timestampMs = 1000) {
    return {name, "/Users/user/Documents/" + name, std::nullopt, timestampMs};
}

struct SentEvent {
    std::string type;
    JSONValue::Object payload;
    std::uint64_t webView;
};

// Sources whose answers each test sets, recording what they were asked.
struct ScriptedSources {
    std::vector<SearchApplication> applications;
    bool isApplicationIndexIndexing = false;
    std::vector<SearchApplication> liveApplications;
    std::vector<SearchApplication> pinned;
    // Returned at once, cut to the limit asked for, even while the search is marked as pending.
    std::vector<DocumentSearchHit> documentsAtHand;
    bool isDocumentSearchPending = false;
    std::vector<WebSearchHit> webAtHand;
    bool isWebPending = false;

    std::vector<std::string> liveQueries;
    std::vector<int> documentLimits;
    std::vector<int> webLimits;
    int pinnedReads = 0;
    // One completion for each search made while pending, in the order asked, so at(1) belongs to
    // the second such search. The test decides when to call it, or whether to call it at all.
    std::vector<SearchSources::DocumentCompletion> documentCompletions;
    std::vector<SearchSources::WebCompletion> webCompletions;

    SearchSources make();
};

// An orchestrator over the scripted sources, virtual time and an in-memory history.
class SearchFixture {
public:
    SearchFixture();

    JSONValue::Object query(std::optional<JSONValue::Object> payload,
                            const std::shared_ptr<sim::SimWebView>& webView);
    JSONValue::Object query(std::optional<JSONValue::Object> payload) {
        // Sends from the fixture's own view, so repeated calls share one generation.
        return query(std::move(payload), view);
    }
    std::vector<SentEvent> events(std::string_view type) const;
    static std::vector<std::string> ids(const JSONValue& items);

    sim::SimRuntime runtime;
    sim::SimLog log;
    sim::MemoryPreferences preferences;
    // Built from preferences and log, which must therefore stay declared above it.
    SearchHistoryStore history{preferences, log};
    std::shared_ptr<ScriptedSources> sources = std::make_shared<ScriptedSources>();
    // Read through a callback at the time of use, so a test can change or clear it after
    // construction.
    std::optional<std::string> documentsFolder = std::string("/Users/user/Documents");
    std::vector<SentEvent> sent;
    // Created in the constructor body, once the other members exist. Tests may reset it to act out
    // a search that has gone away.
    std::shared_ptr<SearchQueryOrchestrator> search;
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
};

}  // namespace qvt::test
