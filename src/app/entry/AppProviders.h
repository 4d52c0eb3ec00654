// AppProviders: the providers the request areas, the models and the core services share, each made
// once over the platform's ports: the icon cache, the window list, the taskbar's and the tray's
// applications, the application actions, the calendar, the keyboard layouts, the quick-settings
// readings, the trackpad's middle click and the window thumbnails at start; the notification store,
// the start menu's index, the AI provider and the update controller on first use, kept from then on.
//
//   AppProviders providers({.platform = platform, .makeUpdater = makeUpdater});
//   providers.taskbarWindows()->currentSnapshot();
//   providers.notificationStore()->...;   // made now, the first time
//
// The window list is made here but polls only once something starts it.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>

#include "app/AppActions.h"
#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationStore.h"
#include "platform/Platform.h"
#include "platform/Updater.h"
#include "search/ai/AIProvider.h"
#include "services/calendar/CalendarEventProvider.h"
#include "services/input/LanguageInputSourceProvider.h"
#include "services/media/NowPlayingProvider.h"
#include "services/quicksettings/QuickSettingsProvider.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"
#include "services/updates/SparkleUpdateController.h"
#include "taskbar/apps/PinnedAppStore.h"
#include "taskbar/apps/TaskbarAppProvider.h"
#include "taskbar/start/StartAppProvider.h"
#include "taskbar/thumbnails/WindowThumbnailService.h"
#include "taskbar/tray/TrayAppProvider.h"
#include "taskbar/tray/TrayLayoutStore.h"
#include "taskbar/windows/TaskbarWindowActions.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class AppProviders {
public:
    struct Dependencies {
        Platform platform;
        ClickLogging taskbarClickLogging = ClickLogging::off;
        NowPlayingAutomation nowPlayingAutomation = NowPlayingAutomation::enabled;
        AIEndpoints aiEndpoints = {};
        // Makes the update framework's standard updater, on first use. Without one there are no
        // update checks.
        std::function<std::unique_ptr<Updater>()> makeUpdater;
        // Called by the application actions once a relaunch has started the new instance.
        std::function<void()> onRelaunched;
    };

    explicit AppProviders(Dependencies dependencies);
    AppProviders(const AppProviders&) = delete;
    AppProviders& operator=(const AppProviders&) = delete;

    const std::shared_ptr<AppIconCache>& iconCache() const { return iconCache_; }
    const std::shared_ptr<QuickSettingsProvider>& quickSettings() const { return quickSettings_; }
    const std::shared_ptr<TrackpadMiddleClickManager>& trackpadMiddleClick() const {
        return trackpadMiddleClick_;
    }
    const std::shared_ptr<CalendarEventProvider>& calendarEvents() const { return calendarEvents_; }
    const std::shared_ptr<LanguageInputSourceProvider>& languageSources() const { return languageSources_; }
    const std::shared_ptr<TaskbarWindowProvider>& taskbarWindows() const { return taskbarWindows_; }
    const std::shared_ptr<TrayAppProvider>& trayApps() const { return trayApps_; }
    const std::shared_ptr<TaskbarAppProvider>& taskbarApps() const { return taskbarApps_; }
    const std::shared_ptr<AppActions>& appActions() const { return appActions_; }
    const std::shared_ptr<WindowThumbnailService>& windowThumbnails() const { return windowThumbnails_; }

    // Made on first use and kept.
    const std::shared_ptr<NotificationStore>& notificationStore();
    const std::shared_ptr<StartAppProvider>& startAppProvider();
    // Nothing until the start menu's index has been asked for.
    const std::shared_ptr<StartAppProvider>& startAppProviderIfMade() const { return startAppProvider_; }
    const std::shared_ptr<AIProvider>& aiProvider();
    // Nothing without an updater factory.
    SparkleUpdateController* updateController();
    // A new now-playing provider over the media helper in the bundle; its owner keeps it.
    std::shared_ptr<NowPlayingProvider> makeNowPlayingProvider() const;

private:
    Platform platform_;
    NowPlayingAutomation nowPlayingAutomation_;
    AIEndpoints aiEndpoints_;
    std::function<std::unique_ptr<Updater>()> makeUpdater_;

    std::shared_ptr<AppIconCache> iconCache_;
    std::shared_ptr<QuickSettingsProvider> quickSettings_;
    std::shared_ptr<TrackpadMiddleClickManager> trackpadMiddleClick_;
    // Made in this order, which is the order their queues are made in.
    std::shared_ptr<TaskbarWindowProvider> taskbarWindows_;
    std::unique_ptr<PinnedAppStore> pinnedApps_;
    std::shared_ptr<TaskbarAppProvider> taskbarApps_;
    std::shared_ptr<AppActions> appActions_;
    std::shared_ptr<WindowThumbnailService> windowThumbnails_;
    std::shared_ptr<CalendarEventProvider> calendarEvents_;
    std::shared_ptr<LanguageInputSourceProvider> languageSources_;
    TrayLayoutStore trayLayoutStore_;
    std::shared_ptr<TrayAppProvider> trayApps_;

    std::shared_ptr<NotificationStore> notificationStore_;
    std::shared_ptr<StartAppProvider> startAppProvider_;
    std::shared_ptr<AIProvider> aiProvider_;
    std::shared_ptr<SparkleUpdateController> updateController_;
};

}  // namespace qvt
