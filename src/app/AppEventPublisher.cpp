#include "app/AppEventPublisher.h"

#include <string>
#include <utility>

#include "app/NotificationRequestHandlers.h"
#include "app/QuickSettingsRequestHandlers.h"
#include "app/SettingsRequestHandlers.h"
#include "app/TrayRequestHandlers.h"
#include "services/media/NowPlayingPayload.h"

namespace qvt {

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
    if (windowIds) {
        JSONValue::Array ids;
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

void AppEventPublisher::publishQuickSettingsState(const QuickSettingsSnapshot& snapshot) {
    quickSettingsChanged_.publish(bridge_.get(), snapshot);
}

void AppEventPublisher::publishTrayItems(const TrayAppSnapshot& snapshot) {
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
