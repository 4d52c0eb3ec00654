// TrayRequestHandlers: the tray's requests of the bridge: its two groups of icons ("tray.items")
// and moving an icon within or between them ("tray.reorder").
//
//   TrayRequestHandlers tray({.provider = *trayApps, .events = app});
//   tray.registerRows(table);
//
// A move is saved by the layout store, then the tray is arranged afresh, published to every web
// view as "tray.itemsChanged" and answered with the same payload. Thread affinity: main queue only.
#pragma once

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "taskbar/tray/TrayAppProvider.h"

namespace qvt {

class TrayRequestHandlers {
public:
    struct Dependencies {
        TrayAppProvider& provider;
        AppEvents& events;
    };

    explicit TrayRequestHandlers(Dependencies dependencies) : d_(dependencies) {}

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleTrayItems(const BridgeCall& call);
    BridgeResponse handleTrayReorder(const BridgeCall& call);

    // {"bundleId", "name", "path", "icon"}.
    static JSONValue::Object trayAppPayload(const TrayApp& app);
    // {"visible": [...], "overflow": [...]}.
    static JSONValue::Object trayItemsPayload(const TrayAppSnapshot& snapshot);

private:
    Dependencies d_;
};

}  // namespace qvt
