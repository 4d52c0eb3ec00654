// SearchServices: what the search requests search and remember: the history of opened results, web
// search, the document index, and the applications taken from the start menu's index.
//
//   SearchServices search({.platform = platform, .startApps = ...});
//   SearchRequestHandlers handlers({..., .history = search.history(), .sources = search.makeSources(), ...});
//
// Applications come from the start menu's `StartAppProvider`: its index answers at once, and its
// Spotlight search, run on the search's own queue, follows as late results. A web endpoint (an http
// or https base address, from the environment variable "QVT_WEB_SEARCH_ENDPOINT") sends every
// engine's request there instead of to the engines, for test runs against a local server.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/SearchSources.h"
#include "platform/Platform.h"
#include "search/documents/DocumentSearchProvider.h"
#include "search/history/SearchHistoryStore.h"
#include "search/web/WebSearchProvider.h"
#include "taskbar/start/StartAppProvider.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class SearchServices {
public:
    static constexpr std::string_view kWebEndpointVariable = "QVT_WEB_SEARCH_ENDPOINT";

    struct Dependencies {
        Platform platform;
        // The taskbar's pinned applications as they resolve; none without it.
        std::function<std::vector<SearchApplication>()> pinnedApplications;
        // The start menu's application index, made on first use; no applications without it.
        std::function<std::shared_ptr<StartAppProvider>()> startApps;
        // Runs on the main queue when an index build that a search started has ended, as long as
        // these services exist.
        std::function<void()> onStartAppsIndexBuilt;
        // Where every engine's requests go instead; ignored unless it is an http or https address.
        std::optional<std::string> webEndpoint = std::nullopt;
    };

    explicit SearchServices(Dependencies dependencies);

    SearchHistoryStore& history() { return history_; }
    // The document index, made on first use.
    std::shared_ptr<DocumentSearchProvider> documentSearchProvider();
    // The sources a search reads; their closures call these services, which must outlive them.
    SearchSources makeSources();
    // The user's Documents folder; nothing when there is none.
    std::optional<std::string> documentsFolder() const;

private:

    void prepareApplications();
    ApplicationMatches searchApplications(const std::optional<std::string>& query, int offset, int limit);
    SearchSources::LiveApplicationSearch liveApplicationSearch();

    Dependencies dependencies_;
    SearchHistoryStore history_;
    std::shared_ptr<WebSearchProvider> web_;
    std::shared_ptr<DocumentSearchProvider> documents_;
    // The index builds' completions reach `onStartAppsIndexBuilt` only while these services exist.
    WeakPtrFactory<SearchServices> weakFactory_{this};
};

}  // namespace qvt
