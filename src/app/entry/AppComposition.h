// AppComposition: the one place the taskbar shell is put together. It builds the settings store,
// the permission centre, every provider, the request areas with the services each needs, the
// dispatcher with its table of the 72 methods, the event publisher and the models, and the
// application delegate's life cycle over them; at launch it makes the bridge and the window
// coordinator (with the web-view host over the platform's web views and bundle). The shipped shell,
// the tests and the benchmarks all compose through it.
//
//   auto app = AppComposition::create({
//       .platform = platform,
//       .replyToApplicationShouldTerminate = [&](bool quit) { if (quit) loop.quit(0); },
//   });
//   app->delegate().applicationDidFinishLaunching();      // once the main loop runs
//
// A test may plug its own coordinator in through `makeWindowCoordinator`; when that makes none,
// every bridge request is answered "coordinator_unavailable". What a particular program adds (the
// shell's status report on the first taskbar load) comes in through `onWebViewLoaded`, called after
// the composition's own reaction, and `onCoordinatorMade`.
//
// Ownership: held by a shared_ptr (made by `create`); every closure it hands to the bridge, the
// coordinator, a provider or a timer holds it weakly and does nothing once it is gone. The shared
// providers, those made at start and those made on first use, are kept by its AppProviders.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/AIRequestHandlers.h"
#include "app/AppActions.h"
#include "app/AppDelegate.h"
#include "app/AppEventPublisher.h"
#include "app/AppRequestHandlers.h"
#include "app/BridgeDispatcher.h"
#include "app/CalendarRequestHandlers.h"
#include "app/ContextMenuRequestHandlers.h"
#include "app/CoreServices.h"
#include "app/IconRefreshDebouncer.h"
#include "app/LanguageRequestHandlers.h"
#include "app/MediaRequestHandlers.h"
#include "app/NotificationRequestHandlers.h"
#include "app/PinRequestHandlers.h"
#include "app/QuickSettingsRequestHandlers.h"
#include "app/SettingsNavigator.h"
#include "app/SettingsReaction.h"
#include "app/SettingsRequestHandlers.h"
#include "app/StartRequestHandlers.h"
#include "app/SystemRequestHandlers.h"
#include "app/TaskbarItemsModel.h"
#include "app/TaskbarPins.h"
#include "app/TaskbarPopupRequestHandlers.h"
#include "app/ThumbnailRequestHandlers.h"
#include "app/TrayRequestHandlers.h"
#include "app/WindowRequestHandlers.h"
#include "app/search/SearchRequestHandlers.h"
#include "app/entry/AppProviders.h"
#include "app/search/SearchServices.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowRegistry.h"
#include "panels/WindowCoordinator.h"
#include "platform/Platform.h"
#include "services/dock/DockIntegrationController.h"
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"
#include "taskbar/windows/TaskbarWindowActions.h"

namespace qvt {

class AppComposition final : public std::enable_shared_from_this<AppComposition> {
public:
    // What a coordinator is made with at launch.
    struct LaunchContext {
        std::shared_ptr<WebUIBridge> bridge;
        SettingsStore& settingsStore;
        WindowCoordinator::WebViewReady onWebViewLoaded;
        // A panel made ahead is about to be shown with its page.
        WindowCoordinator::WebViewReady onPreparedPanelWillShow;
        // The handler of the thumbnail scheme, for every web view the coordinator makes.
        std::shared_ptr<URLSchemeHandler> thumbnailSchemeHandler = nullptr;
    };
    using CoordinatorFactory = std::function<std::shared_ptr<WindowCoordinator>(const LaunchContext&)>;

    // The switches the environment held when the shell started, read once by the shell. Each on/off
    // switch is on only for exactly "1".
    struct Switches {
        ClickLogging taskbarClickLogging = ClickLogging::off;
        NowPlayingAutomation nowPlayingAutomation = NowPlayingAutomation::enabled;
        AIEndpoints aiEndpoints = {};
        // "QVT_WEB_SEARCH_ENDPOINT": where every web search engine's requests go instead, for test
        // runs against a local server; ignored unless it is an http or https address.
        std::optional<std::string> webSearchEndpoint = std::nullopt;
        // "QVT_EAGER_INDEXING": warm the search indexes 2.0 s after the core services start.
        bool isEagerIndexingEnabled = false;
        // "QVT_DISABLE_NOW_PLAYING" switches the now-playing requests off; they are on otherwise.
        bool isNowPlayingEnabled = true;
        // "QVT_DEBUG_OPEN_CALENDAR": open the calendar in front shortly after launch.
        bool opensCalendarAtLaunch = false;

        // Every switch as the environment holds it now.
        static Switches fromEnvironment(const Runtime& runtime);
    };

    struct Dependencies {
        Platform platform;
        // The application object's answer to a quit the delegate held; see AppDelegate.
        std::function<void(bool shouldTerminate)> replyToApplicationShouldTerminate = {};
        // Makes the update framework's standard updater, on first use (AppProviders).
        std::function<std::unique_ptr<Updater>()> makeUpdater = {};
        // The application object's terminate:, used once a restart has started the new instance.
        std::function<void()> requestTermination = {};
        // Makes the window coordinator instead of the panels' own; may make none.
        CoordinatorFactory makeWindowCoordinator = {};
        // Called after the composition's own reaction when a panel's web view has loaded.
        WindowCoordinator::WebViewReady onWebViewLoaded = {};
        // Told the panels' coordinator once it is made, for a program that looks at its panels.
        std::function<void(const std::shared_ptr<WindowCoordinator>&)> onCoordinatorMade = {};
        // Start, search and quick settings made ahead of their opening (WindowCoordinator::Dependencies).
        bool preparesFlyouts = false;
        Switches switches = {};
    };

    static std::shared_ptr<AppComposition> create(Dependencies dependencies);
    // Use `create`: the composition must be owned by a shared_ptr before it hands out weak references.
    explicit AppComposition(Dependencies dependencies);
    ~AppComposition();
    AppComposition(const AppComposition&) = delete;
    AppComposition& operator=(const AppComposition&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    const std::shared_ptr<BridgeDispatcher>& dispatcher() const { return dispatcher_; }
    CoreServices& services() { return *coreServices_; }
    SettingsNavigator& settingsNavigator() { return settingsNavigator_; }
    AppEventPublisher& events() { return events_; }
    SettingsStore& settingsStore() { return *settingsStore_; }
    PermissionCenter& permissionCenter() { return *permissionCenter_; }
    const WindowRegistry& windowRegistry() const { return registry_; }

    // Made at launch.
    const std::shared_ptr<WebUIBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<WindowCoordinator>& windowCoordinator() const { return windowCoordinator_; }
    const std::shared_ptr<TaskbarWindowOverlapGuard>& overlapGuard() const { return overlapGuard_; }

    const std::shared_ptr<AppIconCache>& iconCache() const { return providers_.iconCache(); }
    DockIntegrationController& dockIntegrationController() { return dock_; }
    const std::shared_ptr<QuickSettingsProvider>& quickSettingsProvider() const {
        return providers_.quickSettings();
    }
    const std::shared_ptr<TrackpadMiddleClickManager>& trackpadMiddleClick() const {
        return providers_.trackpadMiddleClick();
    }
    const std::shared_ptr<TaskbarWindowProvider>& taskbarWindowProvider() const {
        return providers_.taskbarWindows();
    }
    const std::shared_ptr<TrayAppProvider>& trayAppProvider() const { return providers_.trayApps(); }
    const std::shared_ptr<TaskbarAppProvider>& taskbarAppProvider() const { return providers_.taskbarApps(); }
    // The taskbar's applications and windows as the pages were last shown them.
    TaskbarItemsModel& taskbarItems() { return *taskbarItems_; }
    const std::shared_ptr<WindowThumbnailService>& windowThumbnailService() const {
        return providers_.windowThumbnails();
    }
    AppActions& appActions() { return *providers_.appActions(); }

    // Made on first use and kept.
    const std::shared_ptr<NotificationStore>& notificationStore() { return providers_.notificationStore(); }
    const std::shared_ptr<StartAppProvider>& startAppProvider() { return providers_.startAppProvider(); }

    // Republishes the lists that show any of the paths, when what they show has changed.
    void republishForChangedIcons(const std::set<std::string>& paths);

private:
    // The taskbar's items and its pins.
    void buildModels();
    void buildRequestHandlers();
    void buildServiceRequestHandlers();
    void buildContextMenuRequestHandlers();
    void buildCoreServices();
    void buildDelegate();
    // At launch: the bridge, the window coordinator, the taskbars.
    void openPanels();
    // At launch, after the Dock: the overlap guard, the update check.
    void startServices();
    std::shared_ptr<WindowCoordinator> makePanelsCoordinator(const LaunchContext& launch);
    // The pages of the open panels that show the quick-settings readings.
    std::vector<std::shared_ptr<WebView>> quickSettingsPages() const;
    void openTaskbarSettings(const std::shared_ptr<WebView>& webView);

    Platform platform_;
    Dependencies hooks_;
    Logger logger_;
    // The one table of panel kinds.
    WindowRegistry registry_;
    std::unique_ptr<SettingsStore> settingsStore_;
    std::shared_ptr<PermissionCenter> permissionCenter_;

    std::shared_ptr<WindowCoordinator> windowCoordinator_;
    std::shared_ptr<WebUIBridge> bridge_;
    AppEventPublisher events_;
    // Made first: every area binds its rows into its table. The bridge's handler holds it weakly,
    // so requests are answered "bridge_unavailable" once the composition is gone.
    std::shared_ptr<BridgeDispatcher> dispatcher_;
    ScopedTask debugOpenCalendarTask_;
    AppProviders providers_;
    IconRefreshDebouncer iconRefresh_;

    DockIntegrationController dock_;
    SystemSettingsRouter settingsRouter_;
    SystemActionProvider systemActions_;

    std::unique_ptr<TaskbarItemsModel> taskbarItems_;
    std::shared_ptr<TaskbarWindowOverlapGuard> overlapGuard_;
    std::unique_ptr<TaskbarPins> taskbarPins_;
    SettingsNavigator settingsNavigator_;

    // The request areas, each binding its rows into the dispatcher's table.
    std::unique_ptr<SettingsRequestHandlers> settingsRequests_;
    std::unique_ptr<SettingsReaction> settingsReaction_;
    std::unique_ptr<AIRequestHandlers> aiRequests_;
    std::unique_ptr<WindowRequestHandlers> windowRequests_;
    std::unique_ptr<TaskbarPopupRequestHandlers> taskbarPopupRequests_;
    std::unique_ptr<PinRequestHandlers> pinRequests_;
    std::unique_ptr<ThumbnailRequestHandlers> thumbnailRequests_;
    std::unique_ptr<NotificationRequestHandlers> notificationRequests_;
    std::unique_ptr<MediaRequestHandlers> mediaRequests_;
    std::unique_ptr<CalendarRequestHandlers> calendarRequests_;
    std::unique_ptr<LanguageRequestHandlers> languageRequests_;
    std::unique_ptr<QuickSettingsRequestHandlers> quickSettingsRequests_;
    std::unique_ptr<SystemRequestHandlers> systemRequests_;
    std::unique_ptr<TrayRequestHandlers> trayRequests_;
    std::unique_ptr<AppRequestHandlers> appRequests_;
    std::unique_ptr<StartRequestHandlers> startRequests_;
    std::unique_ptr<SearchServices> search_;
    std::unique_ptr<SearchRequestHandlers> searchRequests_;
    std::shared_ptr<TaskbarSystemActions> taskbarSystemActions_;
    std::shared_ptr<ContextMenuRequestHandlers> contextMenuRequests_;

    std::shared_ptr<CoreServices> coreServices_;
    std::shared_ptr<AppDelegate> delegate_;
};

}  // namespace qvt
