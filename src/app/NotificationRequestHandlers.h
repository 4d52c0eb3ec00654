// NotificationRequestHandlers: the notifications panel's requests: the list, open, dismiss, mark
// read (one or many) and clear, over the notification store.
//
//   NotificationRequestHandlers notifications({.store = [this] { return notificationStore(); },
//                                              .publish = ..., .activateApp = ...});
//   notifications.registerRows(table);
//
// Every request that changes the list answers with the new list and broadcasts the same list as
// "notifications.changed", without waiting for the Accessibility press behind it. An opened or
// dismissed item stays out of the list whether or not its press worked (Notification Center keeps
// the notification itself). An open that pressed nothing activates the notification's application
// as a taskbar button does, launching it when it is not running.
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
#include "platform/WeakPtrFactory.h"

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
    // A completion that activates the item's application when nothing was pressed, while this
    // area exists.
    NotificationStore::Completion activateOnFailure(NotificationItem item);

    Dependencies d_;
    WeakPtrFactory<NotificationRequestHandlers> weakFactory_{this};
};

}  // namespace qvt
