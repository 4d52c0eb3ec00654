// The bridge request dispatcher of AppDelegate, and the request handlers it is built with.
#include <utility>

#include "app/AppDelegate.h"
#include "app/MenuWindowActionsAdapter.h"
#include "app/TaskbarWindowActionsAdapter.h"

namespace qvt {

// Builds the areas in dependency order and binds their rows to the dispatcher's table, so
// dispatcher_ and trackpadMiddleClick_ must exist before the call. Objects made here are passed on
// as they are at that moment, while the bridge and the coordinator are read through closures at
// each use, so they may be set or replaced later.
void AppDelegate::buildRequestHandlers() {
    // Each area is built with the services it needs and binds its own rows; rows of areas not built
    // yet stay unbound and are answered "not_available" by the dispatcher.
    settingsRequests_ = std::make_unique<SettingsRequestHandlers>(SettingsRequestHandlers::Dependencies{
        .settingsStore = settingsStore_,
        .permissionCenter = permissionCenter_,
        .accessibility = platform_.accessibility,
        .windowServer = platform_.windowServer,
        .screenCapture = platform_.screenCapture,
        .events = events_,
    });
    settingsRequests_->registerRows(dispatcher_->table());
    // The reaction lives inside this delegate, so it may reach the coordinator through `this`.
    settingsReaction_ = std::make_unique<SettingsReaction>(SettingsReaction::Dependencies{
        .settingsStore = settingsStore_,
        .events = events_,
        .dock = dockIntegrationController_,
        .trackpad = *trackpadMiddleClick_,
        .coordinator = [this] { return windowCoordinator_; },
    });

    aiRequests_ = std::make_unique<AIRequestHandlers>(AIRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .provider =
            [this] {
                // The provider is made on the first call and kept in aiProvider_, so later calls
                // share it and nothing is created for a shell that never asks for it.
                if (!aiProvider_) {
                    aiProvider_ = AIProvider::create(platform_.runtime, platform_.network, platform_.keychain,
                                                     platform_.log, switches_.aiEndpoints);
                }
                return aiProvider_;
            },
        .bridge = [this] { return bridge_; },
    });
    aiRequests_->registerRows(dispatcher_->table());
    // The window list is made here but polls only once the core services start; the window-id
    // requests act through it from the start.
    taskbarWindows_ = TaskbarWindowProvider::create({platform_.runtime, platform_.log, platform_.workspace,
                                                     platform_.windowServer, platform_.accessibility,
                                                     platform_.bundles, iconCache_},
                                                    switches_.taskbarClickLogging);
    // The adapter is given taskbarWindows_ itself, not a closure that reads the member, so the
    // window list has to be created first.
    windowRequests_ = std::make_unique<WindowRequestHandlers>(WindowRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .windowActions = std::make_shared<TaskbarWindowActionsAdapter>(taskbarWindows_),
    });
    windowRequests_->registerRows(dispatcher_->table());
    taskbarPopupRequests_ = std::make_unique<TaskbarPopupRequestHandlers>(events_);
    taskbarPopupRequests_->registerRows(dispatcher_->table());
    // Must come after taskbarWindows_ is made: the items model built in there captures that
    // pointer by value and would otherwise keep an empty one.
    buildTaskbarAppRequestHandlers();
    windowThumbnails_ =
        WindowThumbnailService::create({platform_.runtime, platform_.log, platform_.screenCapture});
    // The service is made just before and handed over by value. The bridge goes in as a closure,
    // so each use sees whatever bridge_ holds then.
    thumbnailRequests_ = std::make_unique<ThumbnailRequestHandlers>(ThumbnailRequestHandlers::Dependencies{
        .service = windowThumbnails_,
        .screens = platform_.screens,
        .bridge = [this] { return bridge_; },
    });
    thumbnailRequests_->registerRows(dispatcher_->table());
    buildNotificationRequestHandlers();
    buildServiceRequestHandlers();
    buildSearchRequestHandlers();
}

// Call this after buildRequestHandlers, because taskbarWindows_ is copied into the closures and
// the adapter here. The other parts, such as taskbarItems_, windowRequests_ and appRequests_, are
// looked up through the delegate only when a closure runs.
void AppDelegate::buildContextMenuRequestHandlers() {
    taskbarSystemActions_ = TaskbarSystemActions::create(
        {platform_.runtime, platform_.log, platform_.workspace, platform_.windowServer,
         platform_.accessibility, platform_.preferences, platform_.fileSystem});
    // The closures hold the delegate weakly and do nothing, or answer empty, once it is gone.
    // weak_from_this yields an empty reference until a shared_ptr owns the delegate, so calling
    // this from the constructor would leave all of them dead.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    contextMenuRequests_ = ContextMenuRequestHandlers::create({
        .runtime = platform_.runtime,
        .workspace = platform_.workspace,
        .settingsStore = settingsStore_,
        .shellActions = taskbarSystemActions_,
        .findPin =
            [weak](const std::string& bundleIdentifier) -> std::optional<ContextMenuRequestHandlers::Pin> {
            auto app = weak.lock();
            if (!app) return std::nullopt;
            // Searches the pins as the taskbar shows them and takes the first with this
            // identifier. An empty answer means that no pin matched or that the delegate is gone;
            // a match carries the pin's path along.
            for (const auto& pinned : app->taskbarItems_->appsAsShown().pinned) {
                if (pinned.bundleIdentifier == bundleIdentifier)
                    return ContextMenuRequestHandlers::Pin{pinned.path};
            }
            return std::nullopt;
        },
        .windowSnapshot = [list = taskbarWindows_] { return list->currentSnapshot(); },
        .windowActions = std::make_shared<MenuWindowActionsAdapter>(taskbarWindows_),
        .windowActionQueue =
            [weak] {
                // The queue comes from windowRequests_ instead of being made for the menus, and is
                // fetched when asked for. The answer is nullptr once the delegate is gone.
                return weak.lock() ? weak.lock()->windowRequests_->taskbarWindowActionQueue() : nullptr;
            },
        .callHandler =
            [weak](std::string_view method, std::optional<JSONValue::Object> payload) {
                // Menu rows reach a handler by its method name through the dispatcher that holds
                // the registered rows, so a menu needs no second implementation of the same
                // action. The payload is moved, not copied, into the call.
                if (auto app = weak.lock()) app->dispatcher_->callHandlerDirectly(method, std::move(payload));
            },
        .coordinator = [weak] { return weak.lock() ? weak.lock()->windowCoordinator_ : nullptr; },
        .openTaskbarSettings =
            [weak](const std::shared_ptr<WebView>& webView) {
                if (auto app = weak.lock()) app->openTaskbarSettings(webView);
            },
        .appCommands = {.openActivityMonitor =
                            [weak] {
                                if (auto app = weak.lock()) app->appRequests_->openActivityMonitor();
                            },
                        .relaunch =
                            [weak] {
                                // Only asks for the restart. This instance ends later, through the
                                // onRelaunched closure given to appRequests_ in
                                // buildServiceRequestHandlers, which calls terminateForRelaunch.
                                if (auto app = weak.lock()) app->appRequests_->relaunch();
                            },
                        .terminate =
                            [weak] {
                                auto app = weak.lock();
                                // With "now" nobody else will answer the quit, so the reply is
                                // sent from here. With "later" the Dock question is pending and
                                // its answer sends the reply; replying here as well would quit
                                // before the user has chosen.
                                if (app && app->applicationShouldTerminate() == TerminateReply::now &&
                                    app->replyToApplicationShouldTerminate_) {
                                    app->replyToApplicationShouldTerminate_(true);
                                }
                            }},
    });
    contextMenuRequests_->registerRows(dispatcher_->table());
}

// Opens the settings window, raises it, then sends the navigation that selects the "taskbar" tab.
// The navigation comes last so that it follows the open call, and it is sent even when there is no
// coordinator.
void AppDelegate::openTaskbarSettings(const std::shared_ptr<WebView>& webView) {
    if (windowCoordinator_) {
        windowCoordinator_->open(WindowCase::settings, webView);
        windowCoordinator_->bringToFront(WindowCase::settings);
    }
    sendSettingsNavigation({.tab = "taskbar"});
}

// Each step uses what an earlier one made: the app provider takes the pin store, the items model
// takes the app provider, and the pin handlers take both the provider and the model. The pointers
// are dereferenced or copied at once, so the order can't be changed.
void AppDelegate::buildTaskbarAppRequestHandlers() {
    pinnedApps_ = std::make_unique<PinnedAppStore>(
        PinnedAppStore::Ports{platform_.preferences, platform_.workspace, platform_.bundles, platform_.log,
                              platform_.fileSystem.startupDiskRoot()});
    taskbarApps_ = TaskbarAppProvider::create({platform_.workspace, platform_.fileSystem, platform_.bundles,
                                               platform_.log, iconCache_, *pinnedApps_});
    // The model lives inside this delegate, so it may reach the bridge through `this`.
    taskbarItems_ = std::make_unique<TaskbarItemsModel>(TaskbarItemsModel::Dependencies{
        .apps = taskbarApps_,
        .readWindows = [list = taskbarWindows_] { return list->currentSnapshot(); },
        .bridge = [this] { return bridge_; },
    });
    pinRequests_ = std::make_unique<PinRequestHandlers>(PinRequestHandlers::Dependencies{
        .apps = taskbarApps_,
        .panels = platform_.panels,
        .items = *taskbarItems_,
    });
    pinRequests_->registerRows(dispatcher_->table());
}

void AppDelegate::buildServiceRequestHandlers() {
    calendarEvents_ = CalendarEventProvider::create(platform_.calendar, platform_.runtime);
    // LC_ALL wins over LANG, as is usual for locale variables, and an empty LC_ALL counts as
    // unset. With LC_ALL="" and LANG="de_DE.UTF-8" the provider gets "de_DE.UTF-8"; with neither
    // variable set it gets "en".
    auto locale = platform_.runtime.environment("LC_ALL");
    if (!locale || locale->empty()) locale = platform_.runtime.environment("LANG");
    languageSources_ = LanguageInputSourceProvider::create(platform_.inputSources, platform_.runtime,
                                                           platform_.log, locale.value_or("en"));
    mediaRequests_ = std::make_unique<MediaRequestHandlers>(MediaRequestHandlers::Dependencies{
        .makeProvider =
            [this] {
                // Unlike the AI provider, nothing is kept here: each call makes a new provider,
                // and holding on to it is up to the caller. The helper's location is derived from
                // the main bundle's path at that time.
                NowPlayingProvider::Ports ports{
                    platform_.runtime,   platform_.log,     platform_.childProcesses, platform_.appleScript,
                    platform_.workspace, platform_.bundles, platform_.mediaKeys,      iconCache_};
                return NowPlayingProvider::create(ports, mediaHelperProgram(platform_.bundles.mainBundle().path),
                                                  switches_.nowPlayingAutomation);
            },
        .isEnabled = [this] { return nowPlayingEnabled(); },
    });
    mediaRequests_->registerRows(dispatcher_->table());
    calendarRequests_ = std::make_unique<CalendarRequestHandlers>(CalendarRequestHandlers::Dependencies{
        .provider = *calendarEvents_, .permissionCenter = permissionCenter_});
    calendarRequests_->registerRows(dispatcher_->table());
    languageRequests_ = std::make_unique<LanguageRequestHandlers>(
        LanguageRequestHandlers::Dependencies{.provider = *languageSources_, .events = events_});
    languageRequests_->registerRows(dispatcher_->table());
    quickSettingsRequests_ = std::make_unique<QuickSettingsRequestHandlers>(
        QuickSettingsRequestHandlers::Dependencies{.provider = quickSettings_, .events = events_});
    quickSettingsRequests_->registerRows(dispatcher_->table());
    systemRequests_ = std::make_unique<SystemRequestHandlers>(SystemRequestHandlers::Dependencies{
        .permissionCenter = permissionCenter_,
        .settingsRouter = settingsRouter_,
        .actions = systemActions_,
        .fileSystem = platform_.fileSystem,
        .workspace = platform_.workspace,
        .users = platform_.systemControls.users,
        .events = events_,
    });
    systemRequests_->registerRows(dispatcher_->table());
    // Uses the same iconCache_ as the window list, the taskbar apps and the now-playing provider.
    // It must be made before trayRequests_, which dereferences it.
    trayApps_ =
        TrayAppProvider::create({platform_.workspace, platform_.bundles, platform_.fileSystem, platform_.log},
                                iconCache_, trayLayoutStore_);
    trayRequests_ = std::make_unique<TrayRequestHandlers>(
        TrayRequestHandlers::Dependencies{.provider = *trayApps_, .events = events_});
    trayRequests_->registerRows(dispatcher_->table());
    // The activator is made for this area alone and brings its own serial queue, so slow launches
    // do not hold up the caller. After a restart, terminateForRelaunch marks the hand-over first,
    // which makes applicationShouldTerminate answer "now" without the Dock question.
    appRequests_ = std::make_unique<AppRequestHandlers>(AppRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .log = platform_.log,
        .workspace = platform_.workspace,
        .bundles = platform_.bundles,
        .fileSystem = platform_.fileSystem,
        .activator = AppActivator::create({platform_.runtime, platform_.log, platform_.workspace,
                                           platform_.processes, platform_.bundles, platform_.fileSystem}),
        // The area calls back only while it exists, and the delegate owns it.
        .onRelaunched = [this] { terminateForRelaunch(); },
    });
    appRequests_->registerRows(dispatcher_->table());
    // The start app provider is fetched through a closure when the area needs it, not while the
    // handlers are being built. A finished index is announced as an event, so listeners learn of
    // it without asking again.
    startRequests_ = std::make_unique<StartRequestHandlers>(StartRequestHandlers::Dependencies{
        .provider = [this] { return startAppProvider(); },
        .onIndexBuilt = [this] { events_.publishStartAppsIndexChanged(); },
    });
    startRequests_->registerRows(dispatcher_->table());
}

}  // namespace qvt
