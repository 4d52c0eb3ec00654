// One "search.query" over 2,000 installed applications and 4,000 indexed documents (the start
// menu's index of the applications installed on the simulated disk and the document index filled
// from the simulated file index), encoded as the bridge sends it.
//
// A newly typed query (its Spotlight answer expired from the cache before every round, as for a
// text the user has not typed in the last minute) is measured twice: its immediate answer alone,
// and its whole answer: the immediate one, then the Spotlight query over the 4,000 documents and
// the live application search on their queues, to the late events that carry their results. A
// repeated query, whose documents come from the cache, is measured apart and says so. The web
// source only reports that its fetch is on its way.
#include <benchmark/benchmark.h>

#include "app/search/SearchQueryOrchestrator.h"
#include "foundation/icons/AppIconCache.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenarioDocuments.h"
#include "platform/sim/SimWebView.h"
#include "search/documents/DocumentSearchProvider.h"
#include "taskbar/start/StartAppProvider.h"

namespace qvt {
namespace {

struct Load {
    Load() {
        for (int i = 0; i < 2000; ++i) {
            std::string name = "Application " + std::to_string(i);
            if (!mac.workspace
                     .installApp({.name = name, .bundleIdentifier = "com.example.app" + std::to_string(i)})
                     .ok())
                std::abort();
        }
        std::vector<sim::ScenarioDocument> documents;
        for (int i = 0; i < 4000; ++i) {
            documents.push_back(
                {"Documents/Report " + std::to_string(i) + ".txt", static_cast<double>(i), "public.data"});
        }
        if (!sim::applyScenarioDocuments(documents, mac).ok()) std::abort();
        icons = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
        applications =
            StartAppProvider::create({mac.runtime, mac.log, mac.files, mac.bundles, mac.metadata, icons});
        documentIndex = DocumentSearchProvider::create(
            {mac.runtime, mac.log, mac.metadata, mac.fileCatalog, mac.fileEvents, mac.files});
        applications->refreshIndexIfNeeded({});
        documentIndex->prepareIfNeeded();
        mac.runtime.runUntilIdle();

        SearchSources sources;
        sources.searchApplications = [this](const auto& query, int offset, int limit) {
            auto page = applications->search(query, offset, limit);
            return ApplicationMatches{std::move(page.apps), page.isIndexing};
        };
        sources.searchDocuments = [this](const auto& query, int limit,
                                         SearchSources::DocumentCompletion completion) {
            auto [hits, isPending] = documentIndex->search(query, limit, std::move(completion));
            return DocumentSearchAnswer{std::move(hits), isPending};
        };
        sources.searchWeb = [](const std::string&, int, SearchSources::WebCompletion) {
            return WebSearchAnswer{{}, true};
        };
        search = SearchQueryOrchestrator::create(
            {mac.runtime, mac.log, std::move(sources), history,
             [] { return std::optional<std::string>("/Users/user/Documents"); },
             [this](const std::string& type, JSONValue::Object payload, WebView&) {
                 // Encoded as the bridge would before it evaluates the event in the page.
                 auto text = JSONValue::encode(payload);
                 lateEventBytes += text ? text->size() : 0;
                 if (type == "search.documentResults") ++documentEvents;
             }});
    }

    sim::SimMac mac;
    SearchHistoryStore history{mac.preferences, mac.log};
    std::shared_ptr<AppIconCache> icons;
    std::shared_ptr<StartAppProvider> applications;
    std::shared_ptr<DocumentSearchProvider> documentIndex;
    std::shared_ptr<SearchQueryOrchestrator> search;
    std::shared_ptr<WebView> view = std::make_shared<sim::SimWebView>();
    std::size_t lateEventBytes = 0;
    int documentEvents = 0;
};

Load& load() {
    static Load instance;
    return instance;
}

// Past the document search's cache lifetime, so the next query is searched afresh.
void forgetCachedAnswers(Load& l) {
    l.mac.runtime.advance(DocumentSearchProvider::kSpotlightCacheTTL + 1);
    l.mac.runtime.runUntilIdle();
}

enum class Measured { immediateAnswer, wholeAnswer };

// A newly typed query's answer; the late work on the queues runs in every round, and is timed
// only when the whole answer is measured.
void newQuery(benchmark::State& state, const char* query, Measured measured) {
    Load& l = load();
    auto request = SearchQueryRequest::read(JSONValue::Object{{"query", query}});
    const int eventsBefore = l.documentEvents;
    for (auto _ : state) {
        state.PauseTiming();
        forgetCachedAnswers(l);
        state.ResumeTiming();
        auto reply = l.search->handleSearchQuery(request, l.view);
        auto text = JSONValue::encode(reply);
        benchmark::DoNotOptimize(text);
        if (measured == Measured::immediateAnswer) state.PauseTiming();
        l.mac.runtime.runUntilIdle();
        if (measured == Measured::immediateAnswer) state.ResumeTiming();
    }
    state.counters["documentEventsPerQuery"] =
        static_cast<double>(l.documentEvents - eventsBefore) / static_cast<double>(state.iterations());
}

void BM_NewQueryFirstAnswer(benchmark::State& state, const char* query) {
    newQuery(state, query, Measured::immediateAnswer);
}

void BM_NewQueryWholeAnswer(benchmark::State& state, const char* query) {
    newQuery(state, query, Measured::wholeAnswer);
}

// The documents of a text typed again within a minute come from the cache: no document is searched.
void BM_RepeatedQueryCachedAnswer(benchmark::State& state, const char* query) {
    Load& l = load();
    auto request = SearchQueryRequest::read(JSONValue::Object{{"query", query}});
    forgetCachedAnswers(l);
    l.search->handleSearchQuery(request, l.view);
    l.mac.runtime.runUntilIdle();
    for (auto _ : state) {
        auto reply = l.search->handleSearchQuery(request, nullptr);
        auto text = JSONValue::encode(reply);
        benchmark::DoNotOptimize(text);
    }
}

// "report 3" matches 1,111 documents and no application; "applic" matches every application;
// "zzz" matches nothing, so every entry of both indexes is compared.
BENCHMARK_CAPTURE(BM_NewQueryFirstAnswer, documents, "report 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryFirstAnswer, applications, "applic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryFirstAnswer, nothing, "zzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryFirstAnswer, emptyField, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryWholeAnswer, documents, "report 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryWholeAnswer, applications, "applic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NewQueryWholeAnswer, nothing, "zzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RepeatedQueryCachedAnswer, documents, "report 3")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvt
