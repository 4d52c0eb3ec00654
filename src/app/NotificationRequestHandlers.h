// NotificationRequestHandlers: the notifications panel's requests: the list, open, dismiss, mark
// read (one or many) and clear, over the notification store.
//
//   NotificationRequestHandlers notifications({.store = [this] { return notificationStore(); },
//                                              .publish = ..., .activateApp = ...});
//   notifications.registerRows(table);
//
// Every request that changes the list answers with the new list and broadcasts the same list as
// "notifications.changed", without waiting for the Accessibility press behind it. When the press
// of an open or dismiss fails, the banner is still on screen: the dismissal is taken back and the
// next poll brings the item back. An open that pressed nothing brings the notification's
// application forward instead.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "notifications/NotificationStore.h"

namespace qvt {

class NotificationRequestHandlers {
public:
    struct Dependencies {
        // The store, made on first use.
        std::function<std::shared_ptr<NotificationStore>()> store;
        // Broadcasts "notifications.changed" with the snapshot's list payload.
        std::function<void(const NotificationSnapshot&)> publish;
        // Brings a notification's application forward.
        std::function<void(const std::optional<std::string>& bundleIdentifier, const std::string& appName)>
            activateApp;
    };

    explicit NotificationRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleNotificationsList(const BridgeCall& call);
    BridgeResponse handleNotificationsDismiss(const BridgeCall& call);
    BridgeResponse handleNotificationsOpen(const BridgeCall& call);
    BridgeResponse handleNotificationsMarkRead(const BridgeCall& call);
    BridgeResponse handleNotificationsMarkReadMany(const BridgeCall& call);
    BridgeResponse handleNotificationsClear(const BridgeCall& call);

    static JSONValue::Object notificationItemPayload(const NotificationItem& item);
    static JSONValue::Object notificationsListPayload(const NotificationSnapshot& snapshot);

private:
    BridgeResponse publishAndAnswer(const BridgeCall& call, const NotificationSnapshot& snapshot);
    // A completion that takes a dismissal back when its press failed, while this area exists.
    NotificationStore::Completion restoreOnFailure(const std::string& id,
                                                   std::optional<NotificationItem> activateOnFailure);

    Dependencies d_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qvt
