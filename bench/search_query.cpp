// The immediate answer of one "search.query" over 2,000 installed applications and 4,000 indexed
// documents (the start menu's index of the applications installed on the simulated disk and the
// document index filled from the simulated file index; a typed query's documents come from the
// document search's cached Spotlight answer, as for any repeated text),
// encoded as the bridge sends it. The live application search and the web fetch answer later and
// are not part of the immediate answer, so the request comes without a web view and the web source
// only reports that its fetch is on its way.
#include <benchmark/benchmark.h>

#include "app/search/SearchQueryOrchestrator.h"
#include "foundation/icons/AppIconCache.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenarioDocuments.h"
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
             [](const std::string&, JSONValue::Object, WebView&) {}});
        // Each text once, so its Spotlight answer is cached as after the user's first keystroke.
        for (const char* query : {"report 3", "applic", "zzz"}) {
            search->handleSearchQuery(SearchQueryRequest::read(JSONValue::Object{{"query", query}}), nullptr);
            mac.runtime.runUntilIdle();
        }
    }

    sim::SimMac mac;
    SearchHistoryStore history{mac.preferences, mac.log};
    std::shared_ptr<AppIconCache> icons;
    std::shared_ptr<StartAppProvider> applications;
    std::shared_ptr<DocumentSearchProvider> documentIndex;
    std::shared_ptr<SearchQueryOrchestrator> search;
};

Load& load() {
    static Load instance;
    return instance;
}

void BM_SearchQueryFirstAnswer(benchmark::State& state, const char* query) {
    Load& l = load();
    auto request = SearchQueryRequest::read(JSONValue::Object{{"query", query}});
    for (auto _ : state) {
        auto reply = l.search->handleSearchQuery(request, nullptr);
        auto text = JSONValue::encode(reply);
        benchmark::DoNotOptimize(text);
    }
}

// "report 3" matches 1,111 documents and no application; "applic" matches every application;
// "zzz" matches nothing, so every entry of both indexes is compared.
BENCHMARK_CAPTURE(BM_SearchQueryFirstAnswer, documents, "report 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchQueryFirstAnswer, applications, "applic")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchQueryFirstAnswer, nothing, "zzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchQueryFirstAnswer, emptyField, "")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvt
