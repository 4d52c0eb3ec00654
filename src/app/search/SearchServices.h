// SearchServices: the search as the application controller composes it: the history of opened
// results, web search, the document index and the request handlers over them, with the
// applications taken from the start menu's index.
//
//   search_ = std::make_unique<SearchServices>(SearchServices::Dependencies{platform, bridge, ...});
//   search_->registerRows(dispatcher.table());
//
// Applications come from the start menu's `StartAppProvider`: its index answers at once, and its
// Spotlight search, run on the search's own queue, follows as late results. The environment
// variable "QVT_WEB_SEARCH_ENDPOINT" (an http or https base address) sends every engine's request
// there instead of to the engines, for test runs against a local server.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/search/SearchRequestHandlers.h"
#include "foundation/bridge/WebUIBridge.h"
#include "platform/Platform.h"
#include "search/documents/DocumentSearchProvider.h"
#include "search/history/SearchHistoryStore.h"
#include "search/web/WebSearchProvider.h"
#include "taskbar/start/StartAppProvider.h"

namespace qvt {

class SearchServices {
public:
    static constexpr std::string_view kWebEndpointVariable = "QVT_WEB_SEARCH_ENDPOINT";

    struct Dependencies {
        Platform platform;
        // The bridge events leave through; nothing before it is made.
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
        // The "app.activate" handler, which opens application results; without one they answer
        // "not_available".
        std::function<BridgeResponse(const BridgeCall& call)> activateApp;
        std::function<void(std::optional<std::string> tab, std::optional<std::string> anchor)>
            navigateSettings;
        // The taskbar's pinned applications as they resolve; none without it.
        std::function<std::vector<SearchApplication>()> pinnedApplications;
        // The start menu's application index, made on first use; no applications without it.
        std::function<std::shared_ptr<StartAppProvider>()> startApps;
        // Runs on the main queue when an index build that a search started has ended, as long as
        // these services exist.
        std::function<void()> onStartAppsIndexBuilt;
    };

    explicit SearchServices(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    SearchRequestHandlers& handlers() { return *handlers_; }
    SearchHistoryStore& history() { return history_; }
    // The document index, made on first use.
    std::shared_ptr<DocumentSearchProvider> documentSearchProvider();

private:
    SearchSources makeSources();
    std::optional<std::string> documentsFolder() const;

    void prepareApplications();
    ApplicationMatches searchApplications(const std::optional<std::string>& query, int offset, int limit);
    SearchSources::LiveApplicationSearch liveApplicationSearch();

    Dependencies dependencies_;
    SearchHistoryStore history_;
    std::shared_ptr<WebSearchProvider> web_;
    std::shared_ptr<DocumentSearchProvider> documents_;
    // The index builds' completions reach `onStartAppsIndexBuilt` through this, and only while
    // these services exist.
    std::shared_ptr<std::function<void()>> onStartAppsIndexBuiltWhileAlive_;
    std::unique_ptr<SearchRequestHandlers> handlers_;
};

}  // namespace qvt
