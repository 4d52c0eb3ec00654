// SearchServices: the search as the application controller composes it: the history of opened
// results, web search, the indexes the results come from and the request handlers over them.
//
//   search_ = std::make_unique<SearchServices>(SearchServices::Dependencies{platform, icons, ...});
//   search_->registerRows(requestTable_);
//
// The applications and documents come from small indexes over the platform's file index until the
// start menu's application index and the document index are connected through `SearchSources`.
// The environment variable "QVT_WEB_SEARCH_ENDPOINT" (an http or https base address) sends every
// engine's request there instead of to the engines, for test runs against a local server.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/search/MetadataSearchIndexes.h"
#include "app/search/SearchRequestHandlers.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/icons/AppIconCache.h"
#include "platform/Platform.h"
#include "search/documents/DocumentSearchProvider.h"
#include "search/history/SearchHistoryStore.h"
#include "search/web/WebSearchProvider.h"

namespace qvt {

class SearchServices {
public:
    static constexpr std::string_view kWebEndpointVariable = "QVT_WEB_SEARCH_ENDPOINT";

    struct Dependencies {
        Platform platform;
        std::shared_ptr<AppIconCache> icons;
        // The bridge events leave through; nothing before it is made.
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
        // The "app.activate" handler, which opens application results; without one they answer
        // "not_available".
        std::function<BridgeResponse(const BridgeCall& call)> activateApp;
        std::function<void(std::optional<std::string> tab, std::optional<std::string> anchor)>
            navigateSettings;
        // The taskbar's pinned applications as they resolve; none without it.
        std::function<std::vector<SearchApplication>()> pinnedApplications;
    };

    explicit SearchServices(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    SearchRequestHandlers& handlers() { return *handlers_; }
    SearchHistoryStore& history() { return history_; }

private:
    SearchSources makeSources();
    std::optional<std::string> documentsFolder() const;

    // The indexes, made on the first search that needs them; shared with the sources' closures,
    // which may outlive this object on a worker queue.
    struct Indexes {
        std::mutex lock;  // guards both pointers
        std::shared_ptr<MetadataApplicationIndex> applications;
        std::shared_ptr<DocumentSearchProvider> documents;
    };
    std::shared_ptr<MetadataApplicationIndex> applicationIndex();
    std::shared_ptr<DocumentSearchProvider> documentIndex();

    Dependencies dependencies_;
    SearchHistoryStore history_;
    std::shared_ptr<WebSearchProvider> web_;
    std::shared_ptr<Indexes> indexes_ = std::make_shared<Indexes>();
    std::unique_ptr<SearchRequestHandlers> handlers_;
};

}  // namespace qvt
