#include "app/search/SearchServices.h"

#include "app/search/SearchResultOpener.h"
#include "search/web/WebLink.h"

namespace qvt {

namespace {

WebSearchConfiguration webSearchConfiguration(const Runtime& runtime) {
    WebSearchConfiguration configuration{.endpoints = {},
                                         .locale = WebSearchLocale::fromEnvironment(runtime)};
    auto endpoint = runtime.environment(SearchServices::kWebEndpointVariable);
    if (endpoint && isWebLink(*endpoint)) {
        configuration.endpoints = {*endpoint, *endpoint, *endpoint};
    }
    return configuration;
}

}  // namespace

SearchServices::SearchServices(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      history_(dependencies_.platform.preferences, dependencies_.platform.log) {
    Platform& platform = dependencies_.platform;
    web_ = WebSearchProvider::create(platform.runtime, platform.network, platform.log,
                                     webSearchConfiguration(platform.runtime));
    auto activateApp = dependencies_.activateApp;
    handlers_ = std::make_unique<SearchRequestHandlers>(SearchRequestHandlers::Dependencies{
        .runtime = platform.runtime,
        .log = platform.log,
        .workspace = platform.workspace,
        .fileSystem = platform.fileSystem,
        .history = history_,
        .sources = makeSources(),
        .documentsFolder = [this] { return documentsFolder(); },
        .sendEvent =
            [bridge = dependencies_.bridge](const std::string& type, JSONValue::Object payload,
                                            WebView& webView) {
                if (auto current = bridge ? bridge() : nullptr)
                    current->sendEvent(type, std::move(payload), webView);
            },
        .activateApp = std::move(activateApp),
        .navigateSettings = dependencies_.navigateSettings,
    });
}

void SearchServices::registerRows(BridgeMethodTable& table) {
    handlers_->registerRows(table);
}

std::shared_ptr<MetadataApplicationIndex> SearchServices::applicationIndex() {
    std::lock_guard guard(indexes_->lock);
    if (!indexes_->applications) {
        Platform& platform = dependencies_.platform;
        indexes_->applications = MetadataApplicationIndex::create(
            platform.runtime, platform.metadata, [icons = dependencies_.icons](const std::string& path) {
                return icons ? icons->iconBase64(path) : "";
            });
    }
    return indexes_->applications;
}

std::shared_ptr<DocumentSearchProvider> SearchServices::documentIndex() {
    std::lock_guard guard(indexes_->lock);
    if (!indexes_->documents) {
        Platform& platform = dependencies_.platform;
        indexes_->documents =
            DocumentSearchProvider::create({platform.runtime, platform.log, platform.metadata,
                                            platform.fileCatalog, platform.fileEvents, platform.fileSystem});
    }
    return indexes_->documents;
}

// The closures run on the main queue while this object exists (the handlers that call them are its
// own), except the live application search, which reads the index only once one has been made.
SearchSources SearchServices::makeSources() {
    SearchSources sources;
    sources.prepareApplications = [this, bridge = dependencies_.bridge] {
        applicationIndex()->refreshIfNeeded([bridge] {
            if (auto current = bridge ? bridge() : nullptr)
                current->broadcastEvent("start.appsIndexChanged", std::nullopt);
        });
    };
    sources.searchApplications = [this](const auto& query, int offset, int limit) {
        return applicationIndex()->search(query, offset, limit);
    };
    sources.searchApplicationsLive = [indexes = indexes_](const std::string& query, int limit) {
        std::shared_ptr<MetadataApplicationIndex> applications;
        {
            std::lock_guard guard(indexes->lock);
            applications = indexes->applications;
        }
        return applications ? applications->searchLive(query, limit) : std::vector<SearchApplication>{};
    };
    sources.pinnedApplications = dependencies_.pinnedApplications;
    sources.prepareDocuments = [this] { documentIndex()->prepareIfNeeded(); };
    sources.searchDocuments = [this](const auto& query, int limit,
                                     SearchSources::DocumentCompletion completion) {
        auto [hits, isPending] = documentIndex()->search(query, limit, std::move(completion));
        return DocumentSearchAnswer{std::move(hits), isPending};
    };
    sources.searchWeb = [web = web_](const std::string& query, int limit,
                                     SearchSources::WebCompletion completion) {
        auto answer = web->search(query, limit, std::move(completion));
        return WebSearchAnswer{std::move(answer.hits), answer.isLoading};
    };
    return sources;
}

std::optional<std::string> SearchServices::documentsFolder() const {
    std::string folder = dependencies_.platform.fileSystem.homeDirectory() + "/Documents";
    if (!dependencies_.platform.fileSystem.fileExists(folder)) return std::nullopt;
    return folder;
}

}  // namespace qvt
