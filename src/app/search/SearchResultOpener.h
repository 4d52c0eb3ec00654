// SearchResultOpener: "search.open", the result the user picked opened by its kind and, once the
// opening was accepted, remembered in the search history.
//
//   SearchResultOpener opener({workspace, files, runtime, history, documentsFolder, activateApp,
//                              navigateSettings});
//   BridgeResponse response = opener.handleSearchOpen(call);
//
// Kinds: "app" (answered by the application activation), "document" and "finder" (a file or a
// folder, by absolute path only), "web" (http and https addresses only, whatever a result page
// supplied) and "settings" (the settings panel, at a tab and control). A result that could not be
// opened is answered "open_failed" and not remembered. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/BridgeCall.h"
#include "foundation/bridge/BridgeResponse.h"
#include "platform/FileSystem.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"
#include "search/history/SearchHistoryStore.h"

namespace qvt {

class SearchResultOpener {
public:
    struct Dependencies {
        Workspace& workspace;
        FileSystem& fileSystem;
        Runtime& runtime;
        SearchHistoryStore& history;
        // The user's Documents folder; nothing when there is none.
        std::function<std::optional<std::string>()> documentsFolder;
        // Activates an application as "app.activate" does, with the same payload.
        std::function<ActionOutcome(const std::optional<JSONValue::Object>& payload)> activateApp;
        // Shows the settings panel's tab and control once its web view can take it.
        std::function<void(std::optional<std::string> tab, std::optional<std::string> anchor)>
            navigateSettings;
        // Opens the settings panel and brings it to the front; false when it could not be shown.
        std::function<bool()> showSettings;
    };

    explicit SearchResultOpener(Dependencies dependencies);

    BridgeResponse handleSearchOpen(const BridgeCall& call);

    // The history id of an opened result: nothing for a kind without one or without what it needs.
    static std::optional<std::string> historyId(const SearchHistoryEntry& opened);
    // "file://" and the path, percent-encoded but for its slashes.
    static std::string fileURL(const std::string& path);

private:
    BridgeResponse openApp(const BridgeCall& call, SearchHistoryEntry opened);
    BridgeResponse openPath(const BridgeCall& call, SearchHistoryEntry opened);
    BridgeResponse openWeb(const BridgeCall& call, SearchHistoryEntry opened);
    BridgeResponse openSettings(const BridgeCall& call, SearchHistoryEntry opened);
    void record(SearchHistoryEntry opened);

    Dependencies dependencies_;
};

}  // namespace qvt
