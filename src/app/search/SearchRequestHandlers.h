// SearchRequestHandlers: the search requests of the bridge, "search.query" and "search.open".
//
//   SearchRequestHandlers search({.runtime = runtime, .log = log, .workspace = workspace, ...});
//   search.registerRows(table);
//
// "search.query" answers at once with what the sources have at hand and sends the slower results
// as events to the asking web view (SearchQueryOrchestrator); "search.open" opens a picked result
// and remembers it in the history (SearchResultOpener). The history the empty query offers is the
// one the openings write. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/search/SearchQueryOrchestrator.h"
#include "app/search/SearchResultOpener.h"
#include "app/search/SearchSources.h"
#include "foundation/bridge/BridgeResponse.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"
#include "search/history/SearchHistoryStore.h"

namespace qvt {

class SearchRequestHandlers {
public:
    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        FileSystem& fileSystem;
        SearchHistoryStore& history;
        SearchSources sources;
        std::function<std::optional<std::string>()> documentsFolder;
        SearchQueryOrchestrator::SendEvent sendEvent;
        std::function<ActionOutcome(const std::optional<JSONValue::Object>& payload)> activateApp;
        std::function<void(std::optional<std::string> tab, std::optional<std::string> anchor)>
            navigateSettings;
        // Opens the settings panel and brings it to the front; false when it could not be shown.
        std::function<bool()> showSettings;
    };

    explicit SearchRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleSearchQuery(const BridgeCall& call);
    BridgeResponse handleSearchOpen(const BridgeCall& call);

    SearchQueryOrchestrator& orchestrator() { return *orchestrator_; }

private:
    std::shared_ptr<SearchQueryOrchestrator> orchestrator_;
    SearchResultOpener opener_;
};

}  // namespace qvt
