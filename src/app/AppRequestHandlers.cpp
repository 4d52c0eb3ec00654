/*
 * Forwards five application requests to the shared `actions_` and turns each outcome into the
 * response the table sends. The bound rows keep a reference to this object, so it has to outlive
 * the table. Payloads pass through unread, which leaves their validation and error codes to the
 * actions.
 */
#include "app/AppRequestHandlers.h"

namespace qvt {

void AppRequestHandlers::registerRows(BridgeMethodTable& table) {
    using A = AppRequestHandlers;
    table.bind("app.activate", *this, &A::handleAppActivate);
    table.bind("app.quit", *this, &A::handleAppQuit);
    table.bind("app.forceQuit", *this, &A::handleAppForceQuit);
    table.bind("app.reveal", *this, &A::handleAppReveal);
    table.bind("system.openLoginItems", *this, &A::handleSystemOpenLoginItems);
}

BridgeResponse AppRequestHandlers::handleAppActivate(const BridgeCall& call) {
    return call.answer(actions_.activate(call.payload));
}

BridgeResponse AppRequestHandlers::handleAppQuit(const BridgeCall& call) {
    // Both quit requests share one action; the enum value alone separates this one from
    // `handleAppForceQuit`.
    return call.answer(actions_.quit(call.payload, AppActions::Quit::normally));
}

BridgeResponse AppRequestHandlers::handleAppForceQuit(const BridgeCall& call) {
    return call.answer(actions_.quit(call.payload, AppActions::Quit::forced));
}

BridgeResponse AppRequestHandlers::handleAppReveal(const BridgeCall& call) {
    return call.answer(actions_.reveal(call.payload));
}

BridgeResponse AppRequestHandlers::handleSystemOpenLoginItems(const BridgeCall& call) {
    return call.answer(actions_.openLoginItems());
}

}  // namespace qvt
