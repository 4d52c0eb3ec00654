// AppRequestHandlers: the application requests of the bridge: activating, quitting, force-quitting
// and revealing applications and opening the Login Items pane, each answered with what the
// application actions did.
//
//   AppRequestHandlers apps(actions);   // a shared AppActions
//   apps.registerRows(table);
//
// "app.activate" answers "queued" at once; everything answers at once on the main queue.
// Thread affinity: main queue only.
#pragma once

#include "app/AppActions.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"

namespace qvt {

class AppRequestHandlers {
public:
    explicit AppRequestHandlers(AppActions& actions) : actions_(actions) {}

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleAppActivate(const BridgeCall& call);
    BridgeResponse handleAppQuit(const BridgeCall& call);
    BridgeResponse handleAppForceQuit(const BridgeCall& call);
    BridgeResponse handleAppReveal(const BridgeCall& call);
    BridgeResponse handleSystemOpenLoginItems(const BridgeCall& call);

private:
    AppActions& actions_;
};

}  // namespace qvt
