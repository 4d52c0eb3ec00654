/*
 * Builds and holds what searches read from, and wires it into the callables a search uses. Web
 * search is created with the object and the document index on first request, while applications
 * are looked up through the start menu's provider at each use. Most source closures point back at
 * this object; the web search and the live application search handed out hold a pointer to their
 * provider instead.
 */
#include "app/search/SearchServices.h"

#include "search/web/WebLink.h"

namespace qvt {

namespace {

// One address serves for all three engine endpoints. Without an endpoint that is a web link, the
// list stays empty.
WebSearchConfiguration webSearchConfiguration(const Runtime& runtime,
                                              const std::optional<std::string>& endpoint) {
    WebSearchConfiguration configuration{.endpoints = {},
                                         .locale = WebSearchLocale::fromEnvironment(runtime)};
    if (endpoint && isWebLink(*endpoint)) {
        configuration.endpoints = {*endpoint, *endpoint, *endpoint};
    }
    return configuration;
}

}  // namespace

SearchServices::SearchServices(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      history_(dependencies_.platform.preferences, dependencies_.platform.log) {
    // The member is read here because the parameter has been moved from. The history store is
    // built from it too, so dependencies_ must stay declared before history_.
    Platform& platform = dependencies_.platform;
    web_ = WebSearchProvider::create(platform.runtime, platform.network, platform.log,
                                     webSearchConfiguration(platform.runtime, dependencies_.webEndpoint));
}

std::shared_ptr<DocumentSearchProvider> SearchServices::documentSearchProvider() {
    // Later calls return the same provider, so preparing and searching share one index. The test
    // takes no lock and relies on calls staying on the main queue.
    if (!documents_) {
        Platform& platform = dependencies_.platform;
        documents_ =
            DocumentSearchProvider::create({platform.runtime, platform.log, platform.metadata,
                                            platform.fileCatalog, platform.fileEvents, platform.fileSystem});
    }
    return documents_;
}

void SearchServices::prepareApplications() {
    auto provider = dependencies_.startApps ? dependencies_.startApps() : nullptr;
    if (!provider) return;
    // The build may end after this object is gone; the completion therefore holds a weak pointer
    // and does nothing if it no longer locks.
    provider->refreshIndexIfNeeded([weak = weakFactory_.weakPtr()] {
        auto self = weak.lock();
        if (self && self->dependencies_.onStartAppsIndexBuilt) self->dependencies_.onStartAppsIndexBuilt();
    });
}

ApplicationMatches SearchServices::searchApplications(const std::optional<std::string>& query, int offset,
                                                      int limit) {
    auto provider = dependencies_.startApps ? dependencies_.startApps() : nullptr;
    // Without a provider the answer is empty and not indexing, so it does not promise later
    // matches.
    if (!provider) return {};
    auto page = provider->search(query, offset, limit);
    return {std::move(page.apps), page.isIndexing};
}

SearchSources::LiveApplicationSearch SearchServices::liveApplicationSearch() {
    auto provider = dependencies_.startApps ? dependencies_.startApps() : nullptr;
    if (!provider) return {};
    // Held weakly: a search still queued when the shell ends finds nothing rather than keeping the
    // index alive.
    return [weak = std::weak_ptr(provider)](const std::string& query, int limit) {
        // The locked pointer keeps the provider alive until this search returns.
        auto provider = weak.lock();
        return provider ? provider->searchSpotlight(query, limit) : std::vector<SearchApplication>{};
    };
}

// The closures run on the main queue while this object exists: the composition keeps it for as long
// as the handlers that call them.
SearchSources SearchServices::makeSources() {
    SearchSources sources;
    sources.prepareApplications = [this] { prepareApplications(); };
    sources.searchApplications = [this](const auto& query, int offset, int limit) {
        return searchApplications(query, offset, limit);
    };
    sources.liveApplicationSearch = [this] { return liveApplicationSearch(); };
    sources.pinnedApplications = dependencies_.pinnedApplications;
    sources.prepareDocuments = [this] { documentSearchProvider()->prepareIfNeeded(); };
    sources.searchDocuments = [this](const auto& query, int limit,
                                     SearchSources::DocumentCompletion completion) {
        auto [hits, isPending] = documentSearchProvider()->search(query, limit, std::move(completion));
        return DocumentSearchAnswer{std::move(hits), isPending};
    };
    // The web provider is captured by value, so this closure shares its ownership and does not
    // touch the services.
    sources.searchWeb = [web = web_](const std::string& query, int limit,
                                     SearchSources::WebCompletion completion) {
        auto answer = web->search(query, limit, std::move(completion));
        return WebSearchAnswer{std::move(answer.hits), answer.isLoading};
    };
    return sources;
}

// The folder is checked anew at each call, so one created or removed later is noticed.
std::optional<std::string> SearchServices::documentsFolder() const {
    std::string folder = dependencies_.platform.fileSystem.homeDirectory() + "/Documents";
    if (!dependencies_.platform.fileSystem.fileExists(folder)) return std::nullopt;
    return folder;
}

}  // namespace qvt
