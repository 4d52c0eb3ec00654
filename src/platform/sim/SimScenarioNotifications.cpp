/*
 * Reads the "notifications" section into plain values and later posts them to the simulated
 * Notification Center, oldest first. Reading checks everything before any simulated state changes,
 * and the first error ends it. Applying first grants the permissions the shell needs to see the
 * notifications, then turns each age into a delivery time measured from one reading of the
 * simulated clock.
 */
#include "platform/sim/SimScenarioNotifications.h"

#include <algorithm>

#include "platform/sim/SimMac.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;

// The path already contains the index and key, giving messages such as "Scenario
// notifications[1].minutesAgo: must be a number of minutes, 0 or more".
Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + path + ": " + why);
}

// Handles one key at a time and leaves the other fields at their defaults, so optional keys need
// no further handling. The path in "at" already ends with the key.
Result<void> readMember(ScenarioNotification& notification, const std::string& key, element value,
                        const std::string& at) {
    // The two helpers combine the type check with the store, so a field is changed only when the
    // value has the right type.
    auto textInto = [&](std::string& field) -> Result<void> {
        if (!value.is_string()) return invalid(at, "must be a string");
        field = std::string(value.get_string().value_unsafe());
        return {};
    };
    auto flagInto = [&](bool& field) -> Result<void> {
        if (!value.is_bool()) return invalid(at, "must be true or false");
        field = value.get_bool().value_unsafe();
        return {};
    };
    if (key == "app") return textInto(notification.app);
    if (key == "title") return textInto(notification.title);
    if (key == "body") return textInto(notification.body);
    if (key == "presented") return flagInto(notification.presented);
    if (key == "onScreen") return flagInto(notification.onScreen);
    if (key == "archived") return flagInto(notification.archived);
    if (key == "minutesAgo") {
        double minutes = 0;
        // The conversion accepts whole and fractional numbers and fails for other types, so no
        // separate type check is needed. Zero means delivered just now; a negative age would lie
        // in the future and is refused.
        if (value.get_double().get(minutes) != simdjson::SUCCESS || minutes < 0)
            return invalid(at, "must be a number of minutes, 0 or more");
        notification.minutesAgo = minutes;
        return {};
    }
    return invalid(at, "unknown key");
}

}  // namespace

Result<std::vector<ScenarioNotification>> readScenarioNotifications(element value) {
    if (!value.is_array()) return invalid("notifications", "must be an array");
    std::vector<ScenarioNotification> notifications;
    std::size_t index = 0;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) {
        // The counter moves on for each item before its checks, and the path keeps the item's own
        // index for the errors below.
        std::string path = "notifications[" + std::to_string(index++) + "]";
        if (!item.is_object()) return invalid(path, "must be an object");
        ScenarioNotification notification;
        simdjson::dom::object fields = item.get_object().value_unsafe();
        for (auto field : fields) {
            std::string key(field.key);
            QVT_TRY(readMember(notification, key, field.value, path + "." + key));
        }
        // The application is the one required key. It is checked after the loop because keys may
        // come in any order, and this catches both a missing and an empty value.
        if (notification.app.empty()) return invalid(path + ".app", "must name an application");
        notifications.push_back(std::move(notification));
    }
    return notifications;
}

Result<void> applyScenarioNotifications(const std::vector<ScenarioNotification>& notifications, SimMac& mac) {
    // Pointers are sorted instead of copies. They stay valid because the caller's list is not
    // changed during this call.
    std::vector<const ScenarioNotification*> oldestFirst;
    for (const auto& notification : notifications) oldestFirst.push_back(&notification);
    // The larger age comes first: ages 4, 15, 50, 180 and 1440 are posted as 1440, 180, 50, 15, 4,
    // the order in which they would have arrived. The stable sort keeps equal ages in the order of
    // the file.
    std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                     [](const auto* a, const auto* b) { return a->minutesAgo > b->minutesAgo; });
    // The user of a Mac whose notifications the scenario shows has let the shell read them.
    if (!notifications.empty()) mac.privacy.grant(PrivacyService::fullDiskAccess);
    // One banner on screen is enough for this second grant; records that are not on screen do not
    // bring it about.
    if (std::any_of(notifications.begin(), notifications.end(), [](const auto& n) { return n.onScreen; }))
        mac.privacy.grant(PrivacyService::accessibility);
    // Read once before the loop, so that all delivery times share one reference and equal ages
    // give equal times.
    double now = mac.runtime.wallClockNow();
    for (const auto* notification : oldestFirst) {
        // Minutes become seconds before the clock reading: an age of 50 gives a delivery time 3000
        // seconds earlier. The "archived" flag only chooses the form in which the payload is
        // stored.
        auto posted = mac.notificationCenter.post({
            .bundleIdentifier = notification->app,
            .title = notification->title,
            .body = notification->body,
            .deliveredAt = now - notification->minutesAgo * 60,
            .presented = notification->presented,
            .onScreen = notification->onScreen,
            .form = notification->archived ? PayloadForm::keyedArchive : PayloadForm::request,
        });
        // The first failure ends the work; the older notifications already posted and the
        // permissions granted above remain.
        if (!posted) return posted.error();
    }
    return {};
}

}  // namespace qvt::sim
