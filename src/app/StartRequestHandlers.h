// StartRequestHandlers: the start menu's request of the bridge, "start.apps", a page of the
// installed applications.
//
//   StartRequestHandlers start({.provider = [&] { return app.startAppProvider(); },
//                               .onIndexBuilt = [weak] { ... publishStartAppsIndexChanged(); }});
//   start.registerRows(table);
//
// Every request makes sure the index gets built; the first ones, while it is, answer at once with
// an empty page and "isIndexing" true, and the build's end is announced to every web view, which
// then asks again. The request never fails: keys that are missing or of another type take their
// defaults, and so do numbers that are not finite or lie outside the signed 64-bit range.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "taskbar/start/StartAppProvider.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class StartRequestHandlers {
public:
    static constexpr std::int64_t kDefaultLimit = 60;

    struct Dependencies {
        // The provider, made on first use.
        std::function<std::shared_ptr<StartAppProvider>()> provider;
        // Runs on the main queue when a build that a request started has stored its index, as long
        // as this area exists.
        std::function<void()> onIndexBuilt;
    };

    explicit StartRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    // "start.apps" {"query", "offset", "limit"}: {"apps", "total", "isIndexing"}.
    BridgeResponse handleStartApps(const BridgeCall& call);

    // {"bundleId", "name", "path", "icon"}.
    static JSONValue::Object startAppPayload(const TaskbarApp& app);

private:
    Dependencies dependencies_;
    // The builds' completions reach `onIndexBuilt` only while the area exists.
    WeakPtrFactory<StartRequestHandlers> weakFactory_{this};
};

}  // namespace qvt
