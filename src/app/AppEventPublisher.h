// AppEventPublisher: the change events of the web application, sent to every web view through the
// bridge, with the last payload of the events whose last state others compare against.
//
//   AppEventPublisher events;
//   events.setBridge(bridge);                                  // at launch
//   events.publishCalendarEventsChanged();                     // "calendar.eventsChanged"
//   if (events.lastTraySnapshot() == fresh) return;            // the tray shows this already
//
// Events go out only while the bridge exists; nothing is queued for later, and without a bridge a
// publication does nothing (the tray's arrangement is still kept as shown).
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>

#include "app/AppEvents.h"
#include "app/SnapshotPublisher.h"
#include "foundation/bridge/WebUIBridge.h"
#include "notifications/NotificationItem.h"

namespace qvt {

class AppEventPublisher final : public AppEvents {
public:
    AppEventPublisher();
    AppEventPublisher(const AppEventPublisher&) = delete;
    AppEventPublisher& operator=(const AppEventPublisher&) = delete;

    void setBridge(std::shared_ptr<WebUIBridge> bridge) { bridge_ = std::move(bridge); }
    const std::shared_ptr<WebUIBridge>& bridge() const { return bridge_; }

    void publishSettingsChanged(const SettingsSnapshot& snapshot) override;
    void publishPermissionChanged(PermissionKind kind, PermissionStatus status) override;
    void publishAppWindowsTargetChanged(const std::string& bundleId,
                                        const std::optional<std::vector<std::int64_t>>& windowIds) override;
    void publishLanguageSourcesChanged(const LanguageInputSourceSnapshot& snapshot) override;
    void publishCalendarEventsChanged() override;
    void publishQuickSettingsState(const QuickSettingsSnapshot& snapshot) override;
    void publishTrayItems(const TrayAppSnapshot& snapshot) override;
    void rememberTrayItems(const TrayAppSnapshot& snapshot) override;
    // "notifications.changed" with the list payload of the snapshot.
    void publishNotifications(const NotificationSnapshot& snapshot);
    // "start.appsIndexChanged" without payload; the start menu then asks again.
    void publishStartAppsIndexChanged();

    // The tray as last answered or published; nothing before the first.
    const std::optional<TrayAppSnapshot>& lastTraySnapshot() const { return trayItemsChanged_.last(); }

private:
    std::shared_ptr<WebUIBridge> bridge_;
    SnapshotPublisher<SettingsSnapshot> settingsChanged_;
    SnapshotPublisher<QuickSettingsSnapshot> quickSettingsChanged_;
    SnapshotPublisher<TrayAppSnapshot> trayItemsChanged_;
};

}  // namespace qvt
