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
//
// The quick-settings readings go only to the pages that show them on screen (the audience): a
// reading changes at almost every poll, and telling a hidden page would wake it and its content
// process for nothing. A page made ahead is given the latest state as it is about to be shown.
//
//   events.setQuickSettingsAudience([&] { return shownReadingPages(); });
//   events.panelWillShow(WindowCase::quickSettings, *page);   // before it is ordered in
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/AppEvents.h"
#include "app/SnapshotPublisher.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/windows/WindowCase.h"
#include "notifications/NotificationSnapshot.h"
#include "platform/WebView.h"

namespace qvt {

class AppEventPublisher final : public AppEvents {
public:
    AppEventPublisher();
    AppEventPublisher(const AppEventPublisher&) = delete;
    AppEventPublisher& operator=(const AppEventPublisher&) = delete;

    // The web views that show the quick-settings readings now.
    using Audience = std::function<std::vector<std::shared_ptr<WebView>>()>;

    void setBridge(std::shared_ptr<WebUIBridge> bridge) { bridge_ = std::move(bridge); }
    // Without an audience the quick-settings state goes to every web view.
    void setQuickSettingsAudience(Audience audience) { quickSettingsAudience_ = std::move(audience); }
    // The kinds of panel whose pages show the quick-settings readings.
    static constexpr WindowCase kQuickSettingsPanels[] = {WindowCase::quickSettings, WindowCase::settings};
    static bool showsQuickSettings(WindowCase kind);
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
    // Keeps the quick-settings state as the latest without an event (monitoring's first reading).
    void rememberQuickSettingsState(const QuickSettingsSnapshot& snapshot);
    // A page made ahead is about to be shown in a panel of the kind: it gets the events it was left
    // out of while hidden, from what is kept (nothing is read anew).
    void panelWillShow(WindowCase kind, WebView& webView);

    // The tray as last answered or published; nothing before the first.
    const std::optional<TrayAppSnapshot>& lastTraySnapshot() const { return trayItemsChanged_.last(); }

private:
    std::shared_ptr<WebUIBridge> bridge_;
    Audience quickSettingsAudience_;
    SnapshotPublisher<SettingsSnapshot> settingsChanged_;
    SnapshotPublisher<QuickSettingsSnapshot> quickSettingsChanged_;
    SnapshotPublisher<TrayAppSnapshot> trayItemsChanged_;
};

}  // namespace qvt
