/*
 * Turns application snapshots into named bridge events along two routes. Settings, quick-settings
 * and tray states pass through a SnapshotPublisher, which pairs the event name with a payload
 * function and can keep a last snapshot; the other events are assembled here and broadcast
 * directly, with nothing kept. Both routes use bridge_, so setBridge() has to come before the
 * first event that must arrive. Quick-settings states take a further turn: the audience, once set,
 * picks the receiving pages.
 */
#include "app/AppEventPublisher.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "app/NotificationRequestHandlers.h"
#include "app/QuickSettingsRequestHandlers.h"
#include "app/SettingsRequestHandlers.h"
#include "app/TrayRequestHandlers.h"
#include "services/media/NowPlayingPayload.h"

namespace qvt {

// The payload functions capture nothing and take their JSON from the request handler classes. They
// return an optional, which for these three events always holds a value.
AppEventPublisher::AppEventPublisher()
    : settingsChanged_("settings.changed",
                       [](const SettingsSnapshot& snapshot) {
                           return std::optional(SettingsRequestHandlers::settingsSnapshotPayload(snapshot));
                       }),
      quickSettingsChanged_(
          "quickSettings.stateChanged",
          [](const QuickSettingsSnapshot& snapshot) {
              return std::optional(QuickSettingsRequestHandlers::quickSettingsStatePayload(snapshot));
          }),
      trayItemsChanged_("tray.itemsChanged", [](const TrayAppSnapshot& snapshot) {
          return std::optional(TrayRequestHandlers::trayItemsPayload(snapshot));
      }) {}

void AppEventPublisher::publishSettingsChanged(const SettingsSnapshot& snapshot) {
    settingsChanged_.publish(bridge_.get(), snapshot);
}

void AppEventPublisher::publishPermissionChanged(PermissionKind kind, PermissionStatus status) {
    if (!bridge_) return;
    bridge_->broadcastEvent("permission.changed",
                            JSONValue::Object{{"permission", std::string(rawValue(kind))},
                                              {"status", std::string(rawValue(status))}});
}

void AppEventPublisher::publishAppWindowsTargetChanged(const std::string& bundleId,
                                                       const std::optional<std::vector<std::int64_t>>& windowIds) {
    if (!bridge_) return;
    JSONValue::Object payload{{"bundleId", bundleId}};
    // No list and an empty list differ for the page: nullopt leaves the key out, an empty vector
    // sends "windowIds": [], and {12, 34} sends [12, 34].
    if (windowIds) {
        JSONValue::Array ids;
        // Ids travel as doubles, which hold integers exactly up to 2^53.
        for (std::int64_t id : *windowIds) ids.emplace_back(static_cast<double>(id));
        payload.emplace("windowIds", std::move(ids));
    }
    bridge_->broadcastEvent("taskbar.appWindowsTargetChanged", std::move(payload));
}

void AppEventPublisher::publishLanguageSourcesChanged(const LanguageInputSourceSnapshot& snapshot) {
    if (bridge_) bridge_->broadcastEvent("language.sourcesChanged", languageSourcesPayload(snapshot));
}

void AppEventPublisher::publishCalendarEventsChanged() {
    if (bridge_) bridge_->broadcastEvent("calendar.eventsChanged", std::nullopt);
}

bool AppEventPublisher::showsQuickSettings(WindowCase kind) {
    return std::find(std::begin(kQuickSettingsPanels), std::end(kQuickSettingsPanels), kind) !=
           std::end(kQuickSettingsPanels);
}

void AppEventPublisher::publishQuickSettingsState(const QuickSettingsSnapshot& snapshot) {
    // An unset audience must be caught here, since calling an empty std::function throws. An
    // audience that returns no pages still counts as set and takes the publishTo() route.
    if (!quickSettingsAudience_) {
        quickSettingsChanged_.publish(bridge_.get(), snapshot);
        return;
    }
    // The audience is asked anew for each state, so the list matches the pages shown at that
    // moment.
    quickSettingsChanged_.publishTo(bridge_.get(), snapshot, quickSettingsAudience_());
}

void AppEventPublisher::rememberQuickSettingsState(const QuickSettingsSnapshot& snapshot) {
    quickSettingsChanged_.remember(snapshot);
}

void AppEventPublisher::panelWillShow(WindowCase kind, WebView& webView) {
    // Without an audience no page is left out of the events, so there is nothing to catch up on.
    if (showsQuickSettings(kind) && quickSettingsAudience_) quickSettingsChanged_.resend(bridge_.get(), webView);
}

void AppEventPublisher::publishTrayItems(const TrayAppSnapshot& snapshot) {
    // When publish() returns false the snapshot is stored here instead, so lastTraySnapshot()
    // still gives startCoreServices() the arrangement to compare with.
    if (!trayItemsChanged_.publish(bridge_.get(), snapshot)) trayItemsChanged_.remember(snapshot);
}

void AppEventPublisher::rememberTrayItems(const TrayAppSnapshot& snapshot) {
    trayItemsChanged_.remember(snapshot);
}

void AppEventPublisher::publishNotifications(const NotificationSnapshot& snapshot) {
    if (bridge_)
        bridge_->broadcastEvent("notifications.changed",
                                NotificationRequestHandlers::notificationsListPayload(snapshot));
}

void AppEventPublisher::publishStartAppsIndexChanged() {
    if (bridge_) bridge_->broadcastEvent("start.appsIndexChanged", std::nullopt);
}

}  // namespace qvt
