// CoreServices: what the shell starts as its panels load. The first taskbar's load starts the core
// services (the taskbar's applications and windows, the notification database, the tray, the input
// sources, quick settings, trackpad middle click and, when asked for, the index warm-up); a panel's
// load starts what that panel shows (calendar observation, quick-settings readings for its display)
// and gets what was kept for it (the application windows' target, a settings navigation).
//
//   auto services = CoreServices::create({.runtime = runtime, ...});
//   coordinatorLaunch.onWebViewLoaded = [services](WindowCase kind, const auto& view) {
//       services->webViewDidLoad(kind, view);
//   };
//
// Ownership: held by a shared_ptr (made by `create`); every provider callback holds it weakly and
// does nothing once it is gone. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>

#include "app/AppEventPublisher.h"
#include "app/CoordinatorAccess.h"
#include "app/SettingsNavigator.h"
#include "app/TaskbarItemsModel.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowCase.h"
#include "notifications/NotificationStore.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"
#include "search/documents/DocumentSearchProvider.h"
#include "services/calendar/CalendarEventProvider.h"
#include "services/input/LanguageInputSourceProvider.h"
#include "services/quicksettings/QuickSettingsProvider.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"
#include "taskbar/apps/TaskbarAppProvider.h"
#include "taskbar/start/StartAppProvider.h"
#include "taskbar/tray/TrayAppProvider.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class CoreServices final : public std::enable_shared_from_this<CoreServices> {
public:
    struct Dependencies {
        Runtime& runtime;
        SettingsStore& settingsStore;
        AppEventPublisher& events;
        SettingsNavigator& settingsNavigator;
        TaskbarItemsModel& taskbarItems;
        std::shared_ptr<TaskbarAppProvider> taskbarApps;
        std::shared_ptr<TaskbarWindowProvider> taskbarWindows;
        std::shared_ptr<TrayAppProvider> trayApps;
        std::shared_ptr<LanguageInputSourceProvider> languageSources;
        std::shared_ptr<CalendarEventProvider> calendarEvents;
        std::shared_ptr<QuickSettingsProvider> quickSettings;
        std::shared_ptr<TrackpadMiddleClickManager> trackpadMiddleClick;
        // Made on first use by their owners.
        std::function<std::shared_ptr<NotificationStore>()> notificationStore;
        std::function<std::shared_ptr<StartAppProvider>()> startApps;
        std::function<std::shared_ptr<DocumentSearchProvider>()> documentSearch;
        // Present once launched; may be empty.
        CoordinatorAccess coordinator;
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
        // True while middle click lacks a permission it needs.
        std::function<bool()> isMiddleClickMissingPermissions;
        // Told every new window list before the taskbar publishes it, so its menus are made ahead.
        std::function<void(const TaskbarWindowSnapshot&)> prepareTaskbarMenus;
        // Whether the search indexes are warmed 2.0 s after the core services start.
        std::function<bool()> isEagerIndexingEnabled;
    };

    static std::shared_ptr<CoreServices> create(Dependencies dependencies);
    // Use `create`: the services must be owned by a shared_ptr before they hand out weak references.
    explicit CoreServices(Dependencies dependencies) : d_(std::move(dependencies)) {}
    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

    // The window coordinator's web-view-loaded callback.
    void webViewDidLoad(WindowCase kind, const std::shared_ptr<WebView>& webView);
    // The window list's change callback: the taskbar's menus are made ahead and the taskbar
    // publishes the new list.
    void taskbarWindowsDidChange(const TaskbarWindowSnapshot& snapshot);

    bool didStartCoreServices() const { return didStartCoreServices_; }

private:
    void startCoreServices();
    void startPanelServices(WindowCase kind, const std::shared_ptr<WebView>& webView);
    void startQuickSettingsMonitoring(const std::shared_ptr<WebView>& webView);
    void sendAppWindowsTarget(WebView& webView);
    // The index warm-up: 2.0 s later, off the main queue, the start menu's index is built and the
    // document index prepared. Both providers are made now, on the main queue.
    void scheduleEagerIndexing();
    // Runs on a utility queue: starts the start menu's index build (announced on the main queue)
    // and the document index's preparation, for the providers that still exist.
    static void warmSearchIndexes(const std::weak_ptr<CoreServices>& weak,
                                  const std::weak_ptr<StartAppProvider>& apps,
                                  const std::weak_ptr<DocumentSearchProvider>& documents);

    Dependencies d_;
    bool didStartCoreServices_ = false;
    bool didStartQuickSettingsMonitoring_ = false;
    bool didStartCalendarObservation_ = false;
    ScopedTask eagerIndexingTask_;
};

}  // namespace qvt
