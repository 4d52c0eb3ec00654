/*
 * Serves the notifications panel from the store's snapshots. Dismiss, open and clear first ask the
 * store to act on the notification itself, then mark the items in the store. Those requests and
 * the mark-read ones hand the resulting snapshot to publishAndAnswer, which broadcasts it and
 * returns the same list. Open can also leave a completion with the store that falls back to
 * activating the application, and that completion reaches this object through a weak pointer.
 */
#include "app/NotificationRequestHandlers.h"

#include "app/PayloadReaders.h"

namespace qvt {

NotificationRequestHandlers::NotificationRequestHandlers(Dependencies dependencies)
    : d_(std::move(dependencies)) {}

void NotificationRequestHandlers::registerRows(BridgeMethodTable& table) {
    using N = NotificationRequestHandlers;
    table.bind("notifications.list", *this, &N::handleNotificationsList);
    table.bind("notifications.dismiss", *this, &N::handleNotificationsDismiss);
    table.bind("notifications.open", *this, &N::handleNotificationsOpen);
    table.bind("notifications.markRead", *this, &N::handleNotificationsMarkRead);
    table.bind("notifications.markReadMany", *this, &N::handleNotificationsMarkReadMany);
    table.bind("notifications.clear", *this, &N::handleNotificationsClear);
}

// The same eight keys are present for each item: a missing bundle identifier or icon becomes JSON
// null and is not left out.
JSONValue::Object NotificationRequestHandlers::notificationItemPayload(const NotificationItem& item) {
    return JSONValue::Object{
        {"id", item.id},
        {"bundleId", item.bundleIdentifier ? JSONValue(*item.bundleIdentifier) : JSONValue(nullptr)},
        {"appName", item.appName},
        {"title", item.title},
        {"body", item.body},
        {"timestamp", item.timestamp},
        {"icon", item.iconBase64 ? JSONValue(item.iconBase64->str()) : JSONValue(nullptr)},
        {"isRead", item.isRead},
    };
}

JSONValue::Object NotificationRequestHandlers::notificationsListPayload(
    const NotificationSnapshot& snapshot) {
    JSONValue::Array items;
    items.reserve(snapshot.items.size());
    for (const auto& item : snapshot.items) items.emplace_back(notificationItemPayload(item));
    return JSONValue::Object{{"items", std::move(items)}, {"unreadCount", snapshot.unreadCount}};
}

BridgeResponse NotificationRequestHandlers::publishAndAnswer(const BridgeCall& call,
                                                             const NotificationSnapshot& snapshot) {
    // Publishing is optional: with an empty function the broadcast is skipped and the answer stays
    // the same.
    if (d_.publish) d_.publish(snapshot);
    return call.succeed(notificationsListPayload(snapshot));
}

BridgeResponse NotificationRequestHandlers::handleNotificationsList(const BridgeCall& call) {
    return call.succeed(notificationsListPayload(d_.store()->currentSnapshot()));
}

// Takes the item by value because the handler marks it dismissed without waiting for the outcome,
// so the completion needs its own copy of the identifier and name. It does nothing after a
// successful press, once this object is gone, or when no activateApp was supplied.
NotificationStore::Completion NotificationRequestHandlers::activateOnFailure(NotificationItem item) {
    return [weak = weakFactory_.weakPtr(), item = std::move(item)](PressOutcome outcome) {
        auto self = weak.lock();
        if (!self || outcome == PressOutcome::pressed || !self->d_.activateApp) return;
        self->d_.activateApp(item.bundleIdentifier, item.appName);
    };
}

BridgeResponse NotificationRequestHandlers::handleNotificationsDismiss(const BridgeCall& call) {
    auto id = requireString(call.payload, "id");
    if (!id) return call.fail(id.error());
    auto store = d_.store();
    store->dismiss(*id);
    // The answer comes from the marking, not from the outcome of the dismiss call above, which is
    // not examined here.
    return publishAndAnswer(call, store->markDismissed(*id));
}

BridgeResponse NotificationRequestHandlers::handleNotificationsOpen(const BridgeCall& call) {
    auto id = requireString(call.payload, "id");
    if (!id) return call.fail(id.error());
    auto store = d_.store();
    // Looked up before markDismissed below, since the fallback needs the item's identifier and
    // name. An id without an item is still opened and marked, only without a fallback.
    auto item = store->item(*id);
    if (item) {
        store->open(*id, activateOnFailure(std::move(*item)));
    } else {
        store->open(*id);
    }
    return publishAndAnswer(call, store->markDismissed(*id));
}

BridgeResponse NotificationRequestHandlers::handleNotificationsMarkRead(const BridgeCall& call) {
    auto id = requireString(call.payload, "id");
    if (!id) return call.fail(id.error());
    return publishAndAnswer(call, d_.store()->markRead(*id));
}

BridgeResponse NotificationRequestHandlers::handleNotificationsMarkReadMany(const BridgeCall& call) {
    const JSONValue::Array* ids = nullptr;
    if (call.payload) {
        if (auto it = call.payload->find("ids"); it != call.payload->end()) ids = it->second.asArray();
    }
    if (!ids) return call.fail("invalid_payload", "Missing ids");
    std::vector<std::string> strings;
    // Unusable elements are skipped and do not fail the request: ["a", 3, ""] marks only "a". When
    // nothing remains, as with [3, ""] or [], the error is "Empty ids", distinct from "Missing
    // ids" for an absent key or a value that is not an array.
    for (const auto& element : *ids)
        if (auto* text = element.asString(); text && !text->empty()) strings.push_back(*text);
    if (strings.empty()) return call.fail("invalid_payload", "Empty ids");
    return publishAndAnswer(call, d_.store()->markReadMany(std::move(strings)));
}

BridgeResponse NotificationRequestHandlers::handleNotificationsClear(const BridgeCall& call) {
    auto store = d_.store();
    store->clearAll();
    return publishAndAnswer(call, store->markAllDismissed());
}

}  // namespace qvt
