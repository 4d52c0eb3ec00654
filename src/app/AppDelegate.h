// AppDelegate: the application controller and composition root of the taskbar shell.
//
//   auto app = AppDelegate::create({
//       .platform = platform,
//       .settingsStore = settingsStore,
//       .permissionCenter = *permissionCenter,
//       .makeWindowCoordinator = makeCoordinatorFactory({...}),   // app/entry: the one composition
//       .replyToApplicationShouldTerminate = [&](bool quit) { if (quit) loop.quit(0); },
//   });
//   app->applicationDidFinishLaunching();      // once the main loop runs
//   ...
//   switch (app->applicationShouldTerminate()) { ... }   // a quit request (menu, Cmd-Q)
//   int status = app->handleTerminationSignal(SIGTERM);  // SIGTERM or SIGINT, on the main loop
//   app->applicationWillTerminate();                     // the last call before the process ends
//
// It owns the bridge and the window coordinator (both made at launch), the icon cache, the Dock
// integration and the request handlers, which it builds by area with the services each needs. Every
// bridge request goes through one dispatcher (a table of the 72 methods, each bound by its area); the
// publishers turn settings changes and provider callbacks into events for the web application. It
// starts the core services once the first taskbar has loaded, and ends the process in order, putting
// the Dock back when the settings say so.
//
// Ownership: the process entry owns the one AppDelegate through a shared_ptr (made by `create`).
// Every closure it hands to the bridge, the coordinator, a queue or a timer holds it weakly and does
// nothing once it is gone; the bridge's handler then answers "bridge_unavailable".
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/AIRequestHandlers.h"
#include "app/AppEventPublisher.h"
#include "app/AppRequestHandlers.h"
#include "app/AppWindowCoordinator.h"
#include "app/BridgeDispatcher.h"
#include "app/CalendarRequestHandlers.h"
#include "app/ContextMenuRequestHandlers.h"
#include "app/IconRefreshDebouncer.h"
#include "app/LanguageRequestHandlers.h"
#include "app/MediaRequestHandlers.h"
#include "app/PinRequestHandlers.h"
#include "app/NotificationRequestHandlers.h"
#include "app/QuickSettingsRequestHandlers.h"
#include "app/SettingsReaction.h"
#include "app/SettingsRequestHandlers.h"
#include "app/StartRequestHandlers.h"
#include "app/TaskbarItemsModel.h"
#include "app/SystemRequestHandlers.h"
#include "app/TaskbarPopupRequestHandlers.h"
#include "app/TrayRequestHandlers.h"
#include "app/ThumbnailRequestHandlers.h"
#include "app/WindowRequestHandlers.h"
#include "app/search/SearchServices.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/BridgeRequest.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/icons/AppIconCache.h"
#include "foundation/json/JSONValue.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowCase.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"
#include "services/dock/DockIntegrationController.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"
#include "services/updates/SparkleUpdateController.h"
#include "taskbar/tray/TrayAppProvider.h"
#include "taskbar/tray/TrayLayoutStore.h"
#include "taskbar/apps/PinnedAppStore.h"
#include "taskbar/apps/TaskbarAppProvider.h"
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"
#include "taskbar/windows/TaskbarWindowItem.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class AppDelegate final : public std::enable_shared_from_this<AppDelegate> {
public:
    // A request to show the settings window at a tab, with a search query or at an anchor.
    struct SettingsNavigation {
        std::optional<std::string> tab;
        std::optional<std::string> query;
        std::optional<std::string> anchor;

        bool operator==(const SettingsNavigation&) const = default;
    };

    // What the user chose about the Dock when quitting.
    enum class DockRestoreDecision { undecided, restore, skip };

    // The answer to a quit request: quit at once, do not quit, or wait for the answer that comes
    // later through `replyToApplicationShouldTerminate`.
    enum class TerminateReply { cancel, now, later };

    // Called by the window coordinator, on the main queue, when a panel's web view has finished loading.
    using WebViewLoaded = std::function<void(WindowCase kind, const std::shared_ptr<WebView>& webView)>;

    // What the coordinator is made with at launch.
    struct LaunchContext {
        std::shared_ptr<WebUIBridge> bridge;
        SettingsStore& settingsStore;
        WebViewLoaded onWebViewLoaded;
        // The handler of the thumbnail scheme, for every web view the coordinator makes.
        std::shared_ptr<URLSchemeHandler> thumbnailSchemeHandler = nullptr;
    };
    using CoordinatorFactory = std::function<std::shared_ptr<AppWindowCoordinator>(const LaunchContext&)>;

    // The switches the environment held when the shell started, read once by the shell.
    struct Switches {
        ClickLogging taskbarClickLogging = ClickLogging::off;
        NowPlayingAutomation nowPlayingAutomation = NowPlayingAutomation::enabled;
        AIEndpoints aiEndpoints = {};
    };

    struct Dependencies {
        Platform platform;
        SettingsStore& settingsStore;
        PermissionCenter& permissionCenter;
        // Makes the window coordinator (and the web-view host it keeps) at launch. Without one, or
        // when it makes none, every bridge request is answered "coordinator_unavailable".
        CoordinatorFactory makeWindowCoordinator;
        // The application object's answer to a quit that `applicationShouldTerminate` held ("later"):
        // true to quit now, false to keep running. Called on the main queue.
        std::function<void(bool shouldTerminate)> replyToApplicationShouldTerminate;
        // Makes the update framework's standard updater, on first use. Without one there are no
        // update checks.
        std::function<std::unique_ptr<Updater>()> makeUpdater = {};
        // The application object's terminate: (the ordinary quit path), used once a restart has
        // started the new instance. Without one a restart leaves this instance running.
        std::function<void()> requestTermination = {};
        Switches switches = {};
    };

    static std::shared_ptr<AppDelegate> create(Dependencies dependencies);
    // Use `create`: the delegate must be owned by a shared_ptr before it hands out weak references.
    explicit AppDelegate(Dependencies dependencies);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- the application's delegate calls ----

    // Builds the bridge and the window coordinator, opens the taskbar panels and applies the Dock
    // settings. Call once, on the main queue, after the main loop has started.
    void applicationDidFinishLaunching();
    // A quit request. Asks the user first when the settings want the Dock restored with confirmation
    // and the Dock is held; the answer then comes through `replyToApplicationShouldTerminate` once
    // the user has answered, while the main queue keeps running. A second quit while the question is
    // pending waits for the same answer.
    TerminateReply applicationShouldTerminate();
    // The last call before the process ends: restores the Dock once, as the settings say.
    void applicationWillTerminate();
    // SIGTERM or SIGINT, delivered on the main queue (never in signal context). Takes a pending quit
    // question off the screen unanswered, restores the Dock once, without asking, as the settings
    // say, and answers the status the process must exit with
    // (always 0). The caller then ends the process in order: it stops the main loop, joins worker
    // threads and flushes preferences.
    [[nodiscard]] int handleTerminationSignal(int signal);

    // ---- the bridge ----

    // The dispatcher of every bridge request, with its table of the 72 methods.
    const std::shared_ptr<BridgeDispatcher>& dispatcher() const { return dispatcher_; }

    // ---- menu actions ----

    // Opens Activity Monitor; false when it is nowhere to be found.
    bool openActivityMonitor();
    // Starts a new instance of the shell, then quits this one, leaving the Dock to the new instance.
    void relaunch();
    // The application requests, for the menu rows that stand for them.
    AppRequestHandlers& appRequests() { return *appRequests_; }

    // The window coordinator's web-view-loaded callback.
    void webViewDidLoad(WindowCase kind, const std::shared_ptr<WebView>& webView);

    // Sends "settings.navigate" to the given web view, else to the settings panel's, else keeps it
    // until the settings panel's web view has loaded (a later navigation replaces a kept one).
    void sendSettingsNavigation(const SettingsNavigation& navigation,
                                const std::shared_ptr<WebView>& webView = nullptr);

    // ---- events ----

    // The change events of the web application, and the tray as last shown.
    AppEventPublisher& events() { return events_; }
    // The tray provider's change callback: publishes the new arrangement.
    void trayDidChange(const TrayAppSnapshot& snapshot);
    // The window list's change callback: the taskbar's menus are made ahead and the taskbar
    // publishes the new list.
    void taskbarWindowsDidChange(const TaskbarWindowSnapshot& snapshot);
    // The notification store, made on first use.
    const std::shared_ptr<NotificationStore>& notificationStore();

    // ---- environment switches, each read once and on only for exactly "1" ----

    // "QVT_EAGER_INDEXING": warm the search indexes 2.0 s after the core services start.
    bool eagerIndexingEnabled();
    // "QVT_DISABLE_NOW_PLAYING" switches the now-playing requests off; they are on otherwise.
    bool nowPlayingEnabled();

    // ---- icons ----

    // The icon cache's change handler: folds changes into one refresh 0.25 s after the last.
    void scheduleIconRefresh(const std::string& bundlePath);
    // Republishes the lists that show any of the paths, when what they show has changed.
    void republishForChangedIcons(const std::set<std::string>& paths);

    // ---- the start menu's index ----

    // The installed-applications index, made on first use and kept.
    const std::shared_ptr<StartAppProvider>& startAppProvider();
    // The index warm-up: 2.0 s later, off the main queue, the start menu's index is built and the
    // document index prepared. Both providers are made now, on the main queue.
    void scheduleEagerIndexing();

    // ---- state, for the composition root and tests ----

    const std::shared_ptr<AppIconCache>& iconCache() const { return iconCache_; }

    const std::shared_ptr<WebUIBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<AppWindowCoordinator>& windowCoordinator() const { return windowCoordinator_; }
    DockIntegrationController& dockIntegrationController() { return dockIntegrationController_; }
    const std::shared_ptr<QuickSettingsProvider>& quickSettingsProvider() const { return quickSettings_; }
    const std::shared_ptr<TrackpadMiddleClickManager>& trackpadMiddleClick() const {
        return trackpadMiddleClick_;
    }
    DockRestoreDecision dockRestoreDecision() const { return dockRestoreDecision_; }
    bool didStartCoreServices() const { return didStartCoreServices_; }
    const std::shared_ptr<TaskbarWindowProvider>& taskbarWindowProvider() const { return taskbarWindows_; }
    const std::shared_ptr<TrayAppProvider>& trayAppProvider() const { return trayApps_; }
    const std::shared_ptr<TaskbarAppProvider>& taskbarAppProvider() const { return taskbarApps_; }
    // The taskbar's applications and windows as the pages were last shown them.
    TaskbarItemsModel& taskbarItems() { return *taskbarItems_; }
    const std::shared_ptr<WindowThumbnailService>& windowThumbnailService() const {
        return windowThumbnails_;
    }
    // Made and started at launch.
    const std::shared_ptr<TaskbarWindowOverlapGuard>& overlapGuard() const { return overlapGuard_; }

private:
    void buildRequestHandlers();
    void buildServiceRequestHandlers();
    void buildTaskbarAppRequestHandlers();
    void buildSearchRequestHandlers();
    void buildContextMenuRequestHandlers();
    void openTaskbarSettings(const std::shared_ptr<WebView>& webView);
    void sendAppWindowsTarget(WebView& webView);
    void deliverPendingSettingsNavigation(WebView& webView);
    void startCoreServices();
    // Runs on a utility queue: starts the start menu's index build (announced on the main queue)
    // and the document index's preparation, for the providers that still exist.
    static void warmSearchIndexes(const std::weak_ptr<AppDelegate>& weak,
                                  const std::weak_ptr<StartAppProvider>& apps,
                                  const std::weak_ptr<DocumentSearchProvider>& documents);
    void startOverlapGuard();
    void buildNotificationRequestHandlers();
    void activateNotificationApp(const std::optional<std::string>& bundleIdentifier,
                                 const std::string& appName);
    void startPanelServices(WindowCase kind, const std::shared_ptr<WebView>& webView);
    void startQuickSettingsMonitoring(const std::shared_ptr<WebView>& webView);
    // The update controller, made on first use; nothing without an updater factory.
    SparkleUpdateController* updateController();
    void debugOpenCalendar();
    void presentDockRestorePrompt();
    void dockRestorePromptAnswered(std::optional<std::size_t> pressedButton);
    void restoreDockForTerminationIfNeeded();
    // Quits for a restart: the new instance already holds the Dock, so nothing is restored or asked.
    void terminateForRelaunch();
    void flushPreferences();

    bool environmentSwitch(const char* name, std::optional<bool>& cache);
    void makeBridgeAndCoordinator();

    Platform platform_;
    SettingsStore& settingsStore_;
    PermissionCenter& permissionCenter_;
    CoordinatorFactory makeWindowCoordinator_;
    std::function<void(bool)> replyToApplicationShouldTerminate_;
    std::function<void()> requestTermination_;
    Logger logger_;

    std::shared_ptr<AppWindowCoordinator> windowCoordinator_;
    std::shared_ptr<WebUIBridge> bridge_;
    AppEventPublisher events_;
    // Made first: every area binds its rows into its table. The bridge's handler holds it weakly,
    // so requests are answered "bridge_unavailable" once the delegate is gone.
    std::shared_ptr<BridgeDispatcher> dispatcher_;
    bool didStartCoreServices_ = false;
    ScopedTask debugOpenCalendarTask_;
    std::shared_ptr<AppIconCache> iconCache_;
    IconRefreshDebouncer iconRefresh_;

    DockIntegrationController dockIntegrationController_;
    std::shared_ptr<QuickSettingsProvider> quickSettings_;
    bool didStartQuickSettingsMonitoring_ = false;
    SystemSettingsRouter settingsRouter_;
    SystemActionProvider systemActions_;
    std::shared_ptr<TrackpadMiddleClickManager> trackpadMiddleClick_;
    std::function<std::unique_ptr<Updater>()> makeUpdater_;
    std::shared_ptr<SparkleUpdateController> updateController_;

    // The providers the request handlers and publishers share.
    std::shared_ptr<CalendarEventProvider> calendarEvents_;
    std::shared_ptr<LanguageInputSourceProvider> languageSources_;
    std::shared_ptr<TaskbarWindowProvider> taskbarWindows_;
    TrayLayoutStore trayLayoutStore_;
    std::shared_ptr<TrayAppProvider> trayApps_;
    std::unique_ptr<PinnedAppStore> pinnedApps_;
    std::shared_ptr<TaskbarAppProvider> taskbarApps_;
    std::unique_ptr<TaskbarItemsModel> taskbarItems_;
    std::shared_ptr<TaskbarWindowOverlapGuard> overlapGuard_;
    bool didStartCalendarObservation_ = false;

    // The request handlers by area, then the table that refers to them.
    std::unique_ptr<SettingsRequestHandlers> settingsRequests_;
    std::unique_ptr<SettingsReaction> settingsReaction_;
    std::unique_ptr<AIRequestHandlers> aiRequests_;
    // Made at the first AI request and kept.
    std::shared_ptr<AIProvider> aiProvider_;
    std::unique_ptr<WindowRequestHandlers> windowRequests_;
    std::unique_ptr<TaskbarPopupRequestHandlers> taskbarPopupRequests_;
    // The web views' thumbnail scheme serves from the same service, so it is made with the handlers.
    std::shared_ptr<WindowThumbnailService> windowThumbnails_;
    std::unique_ptr<ThumbnailRequestHandlers> thumbnailRequests_;
    std::unique_ptr<MediaRequestHandlers> mediaRequests_;
    std::unique_ptr<CalendarRequestHandlers> calendarRequests_;
    std::shared_ptr<NotificationStore> notificationStore_;
    std::unique_ptr<NotificationRequestHandlers> notificationRequests_;
    std::unique_ptr<LanguageRequestHandlers> languageRequests_;
    std::unique_ptr<QuickSettingsRequestHandlers> quickSettingsRequests_;
    std::unique_ptr<SystemRequestHandlers> systemRequests_;
    std::unique_ptr<TrayRequestHandlers> trayRequests_;
    std::unique_ptr<PinRequestHandlers> pinRequests_;
    std::unique_ptr<SearchServices> search_;
    std::unique_ptr<AppRequestHandlers> appRequests_;
    std::shared_ptr<StartAppProvider> startAppProvider_;
    std::unique_ptr<StartRequestHandlers> startRequests_;
    std::shared_ptr<TaskbarSystemActions> taskbarSystemActions_;
    std::shared_ptr<ContextMenuRequestHandlers> contextMenuRequests_;

    std::weak_ptr<WebView> settingsWebView_;
    std::optional<SettingsNavigation> pendingSettingsNavigation_;
    bool pendingDockRestoreQuitPrompt_ = false;
    // The quit question while it is on screen; dropping it takes the question away unanswered.
    std::unique_ptr<PresentedAlert> dockRestorePrompt_;
    DockRestoreDecision dockRestoreDecision_ = DockRestoreDecision::undecided;
    bool didRestoreDockForTermination_ = false;
    // Set once a termination signal was handled: the process is ending and asks nothing more.
    bool isEndingForSignal_ = false;
    // Set once a restart has started the new instance, which now holds the Dock.
    bool isHandingOverToNewInstance_ = false;
    std::optional<bool> eagerIndexingSwitch_;
    ScopedTask eagerIndexingTask_;
    std::optional<bool> disableNowPlayingSwitch_;
    const Switches switches_;
};

}  // namespace qvt
