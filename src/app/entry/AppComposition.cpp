/*
 * Builds the application's objects, connects them and brings them up in stages. Construction makes
 * the stores, providers, models and most request handlers; `create` then adds the parts that need
 * a weak reference to the finished composition. The delegate later calls back to open the panels,
 * which makes the bridge and the window coordinator, and to start the background services. Since
 * those two come so late, the other parts get functions that read the members at the time of use
 * and must cope with null.
 */
#include "app/entry/AppComposition.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/MenuWindowActionsAdapter.h"
#include "app/TaskbarWindowActionsAdapter.h"
#include "foundation/webview/WebViewHost.h"
#include "taskbar/thumbnails/WindowThumbnailURLSchemeHandler.h"

namespace qvt {

namespace {

// Both delays are used in `startServices`: this one before the calendar opens when its switch is
// on, the next for the updater's background check.
constexpr double kDebugOpenCalendarDelay = 0.4;
constexpr double kUpdateCheckDelay = 10.0;

// Returns a function, not a list, so the statuses are read anew each time it is called. It refers
// to the permission center without owning it, so the center must outlive whoever keeps the
// function.
WindowCoordinator::PermissionStatuses statusesOf(PermissionCenter& permissions) {
    return [&permissions] {
        std::vector<std::pair<std::string, std::string>> statuses;
        for (const auto& [kind, status] : permissions.allStatuses()) {
            statuses.emplace_back(rawValue(kind), rawValue(status));
        }
        return statuses;
    };
}

// Only the exact text "1" switches something on; an unset variable, "0" and "true" all count as
// off.
bool isOn(const std::optional<std::string>& variable) {
    return variable == "1";
}

}  // namespace

// Now playing is the one switch read in reverse: it is on unless QVT_DISABLE_NOW_PLAYING is "1",
// so leaving the variable unset or setting it to "0" keeps it on.
AppComposition::Switches AppComposition::Switches::fromEnvironment(const Runtime& runtime) {
    return {
        .taskbarClickLogging = clickLoggingFor(runtime.environment(kClickLoggingVariable)),
        .nowPlayingAutomation = nowPlayingAutomationFor(runtime.environment(kNowPlayingAutomationVariable)),
        .aiEndpoints = AIEndpoints::at(runtime.environment(AIEndpoints::kEnvironmentVariable)),
        .webSearchEndpoint = runtime.environment(SearchServices::kWebEndpointVariable),
        .isEagerIndexingEnabled = isOn(runtime.environment("QVT_EAGER_INDEXING")),
        .isNowPlayingEnabled = !isOn(runtime.environment("QVT_DISABLE_NOW_PLAYING")),
        .opensCalendarAtLaunch = isOn(runtime.environment("QVT_DEBUG_OPEN_CALENDAR")),
    };
}

// The way to make a usable composition: the constructor alone leaves out the context menu
// handlers, the core services and the delegate.
std::shared_ptr<AppComposition> AppComposition::create(Dependencies dependencies) {
    auto composition = std::make_shared<AppComposition>(std::move(dependencies));
    // These parts reach the composition through a weak reference to it, which only an owned
    // composition can give.
    composition->buildContextMenuRequestHandlers();
    // Comes after the context menu handlers because the core services prepare the taskbar menus
    // through them.
    composition->buildCoreServices();
    composition->buildDelegate();
    return composition;
}

// Members are initialised in the order the class declares them, whatever the order here.
// `platform_` is taken from the dependencies before they are moved into `hooks_`; from then on the
// switches and factories must be read from `hooks_`, as the parameter has been emptied.
AppComposition::AppComposition(Dependencies dependencies)
    : platform_(dependencies.platform),
      hooks_(std::move(dependencies)),
      logger_(platform_.log, "AppDelegate"),
      settingsStore_(std::make_unique<SettingsStore>(platform_.preferences, platform_.bundles, platform_.log)),
      permissionCenter_(PermissionCenter::create({platform_.runtime, platform_.log, platform_.preferences,
                                                  platform_.accessibility, platform_.windowServer,
                                                  platform_.screenCapture, platform_.calendar,
                                                  platform_.appleScript, platform_.workspace,
                                                  platform_.fileSystem})),
      dispatcher_(std::make_shared<BridgeDispatcher>(platform_.runtime)),
      providers_({.platform = platform_,
                  .taskbarClickLogging = hooks_.switches.taskbarClickLogging,
                  .nowPlayingAutomation = hooks_.switches.nowPlayingAutomation,
                  .aiEndpoints = hooks_.switches.aiEndpoints,
                  .makeUpdater = hooks_.makeUpdater,
                  // The actions call back only while they exist, and the composition owns them and
                  // the delegate.
                  .onRelaunched =
                      [this] {
                          // The providers are built before the delegate, so it may still be null
                          // when this is called.
                          if (delegate_) delegate_->terminateForRelaunch();
                      }}),
      // The debouncer is a member, so its pending refresh dies with the composition.
      iconRefresh_(platform_.runtime.mainQueue(),
                   [this](std::set<std::string> paths) { republishForChangedIcons(paths); }),
      dock_(platform_.preferences, platform_.processes, platform_.log),
      settingsRouter_(platform_.workspace, platform_.log),
      systemActions_(platform_.systemControls.power, platform_.processes, platform_.log),
      settingsNavigator_([this] { return bridge_; }) {
    // The models come first, because the pin handlers take references to both of them.
    buildModels();
    buildRequestHandlers();
}

// The body runs before the members are destroyed, so the providers are still whole here.
AppComposition::~AppComposition() {
    // A window action still running on its queue may keep the list alive a little longer; it must
    // not poll for a composition that is gone.
    providers_.taskbarWindows()->stop();
}

void AppComposition::buildModels() {
    // The window list already exists and is captured by shared pointer. The bridge is made only in
    // `openPanels`, so it is read through `this` on each use and is null until then.
    taskbarItems_ = std::make_unique<TaskbarItemsModel>(TaskbarItemsModel::Dependencies{
        .apps = providers_.taskbarApps(),
        .readWindows = [list = providers_.taskbarWindows()] { return list->currentSnapshot(); },
        .bridge = [this] { return bridge_; },
    });
    // The pins hold a reference to the items model, which must therefore be made first and outlive
    // them.
    taskbarPins_ = std::make_unique<TaskbarPins>(
        TaskbarPins::Dependencies{.apps = providers_.taskbarApps(), .items = *taskbarItems_});
}

// The functions given out here capture `this` plainly: the handlers are owned by the composition
// and are not meant to outlive it. Handlers that take a service by reference rely on the same
// ownership.
void AppComposition::buildRequestHandlers() {
    // Each area is built with the services it needs and binds its own rows; rows of areas not built
    // yet stay unbound and are answered "not_available" by the dispatcher.
    settingsRequests_ = std::make_unique<SettingsRequestHandlers>(SettingsRequestHandlers::Dependencies{
        .settingsStore = *settingsStore_,
        .permissionCenter = *permissionCenter_,
        .accessibility = platform_.accessibility,
        .windowServer = platform_.windowServer,
        .screenCapture = platform_.screenCapture,
        .events = events_,
        .coordinator = [this] { return windowCoordinator_; },
    });
    settingsRequests_->registerRows(dispatcher_->table());
    settingsReaction_ = std::make_unique<SettingsReaction>(SettingsReaction::Dependencies{
        .settingsStore = *settingsStore_,
        .events = events_,
        .dock = dock_,
        .trackpad = *providers_.trackpadMiddleClick(),
        .layOutPanels =
            [this] {
                // Settings can change before the panels exist; there is nothing to lay out then,
                // and the coordinator reads them when it is made.
                if (!windowCoordinator_) return;
                windowCoordinator_->relayoutWindows();
                windowCoordinator_->updateTaskbarAutoHide();
            },
    });
    aiRequests_ = std::make_unique<AIRequestHandlers>(AIRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .provider = [this] { return providers_.aiProvider(); },
        .bridge = [this] { return bridge_; },
    });
    aiRequests_->registerRows(dispatcher_->table());
    // The adapter made here is handed to the window handlers alone. Their queued actions hold it
    // weakly, so once the handlers go, actions still waiting do nothing.
    windowRequests_ = std::make_unique<WindowRequestHandlers>(WindowRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .windowActions = std::make_shared<TaskbarWindowActionsAdapter>(providers_.taskbarWindows()),
        .coordinator = [this] { return windowCoordinator_; },
    });
    windowRequests_->registerRows(dispatcher_->table());
    taskbarPopupRequests_ = std::make_unique<TaskbarPopupRequestHandlers>(events_, [this] { return windowCoordinator_; });
    taskbarPopupRequests_->registerRows(dispatcher_->table());
    pinRequests_ = std::make_unique<PinRequestHandlers>(PinRequestHandlers::Dependencies{
        .apps = providers_.taskbarApps(),
        .panels = platform_.panels,
        .items = *taskbarItems_,
        .pins = *taskbarPins_,
    });
    pinRequests_->registerRows(dispatcher_->table());
    thumbnailRequests_ = std::make_unique<ThumbnailRequestHandlers>(ThumbnailRequestHandlers::Dependencies{
        .service = providers_.windowThumbnails(),
        .screens = platform_.screens,
        .bridge = [this] { return bridge_; },
        .coordinator = [this] { return windowCoordinator_; },
    });
    thumbnailRequests_->registerRows(dispatcher_->table());
    notificationRequests_ =
        std::make_unique<NotificationRequestHandlers>(NotificationRequestHandlers::Dependencies{
            .store = [this] { return notificationStore(); },
            .publish = [this](const NotificationSnapshot& snapshot) { events_.publishNotifications(snapshot); },
            .activateApp =
                [this](const std::optional<std::string>& bundleIdentifier, const std::string& appName) {
                    // An empty name is turned into no name, so that activation does not look for
                    // an application called "". The bundle identifier is already optional and
                    // passes through unchanged.
                    providers_.appActions()->activator().activateApp(
                        {.bundleIdentifier = bundleIdentifier,
                         .appName = appName.empty() ? std::nullopt : std::optional(appName)});
                },
        });
    notificationRequests_->registerRows(dispatcher_->table());
    buildServiceRequestHandlers();
    // Made before the search handlers, which take its history and sources at once. The pinned and
    // start applications are passed as functions, so a search works with the present state and not
    // with that of launch.
    search_ = std::make_unique<SearchServices>(SearchServices::Dependencies{
        .platform = platform_,
        .pinnedApplications = [this] { return taskbarItems_->appsAsShown().pinned; },
        .startApps = [this] { return startAppProvider(); },
        .onStartAppsIndexBuilt = [this] { events_.publishStartAppsIndexChanged(); },
        .webEndpoint = hooks_.switches.webSearchEndpoint,
    });
    searchRequests_ = std::make_unique<SearchRequestHandlers>(SearchRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .log = platform_.log,
        .workspace = platform_.workspace,
        .fileSystem = platform_.fileSystem,
        .history = search_->history(),
        .sources = search_->makeSources(),
        .documentsFolder = [this] { return search_->documentsFolder(); },
        .sendEvent =
            [this](const std::string& type, JSONValue::Object payload, WebView& webView) {
                // Without a bridge no page can receive the event, so it is dropped.
                if (bridge_) bridge_->sendEvent(type, std::move(payload), webView);
            },
        .activateApp =
            [this](const std::optional<JSONValue::Object>& payload) {
                return providers_.appActions()->activate(payload);
            },
        .navigateSettings =
            [this](std::optional<std::string> tab, std::optional<std::string> anchor) {
                // The fields go by position; the middle one is left empty because search supplies
                // just a tab and an anchor.
                settingsNavigator_.sendSettingsNavigation({std::move(tab), std::nullopt, std::move(anchor)});
            },
        .showSettings =
            [this] {
                // False tells the search handlers that settings could not be shown. Otherwise the
                // panel is opened first, as only an existing panel can be brought forward, and the
                // result of that second step is returned.
                if (!windowCoordinator_) return false;
                (void)windowCoordinator_->open(WindowCase::settings);
                return windowCoordinator_->bringToFront(WindowCase::settings);
            },
    });
    searchRequests_->registerRows(dispatcher_->table());
}

// Second half of `buildRequestHandlers`, for the areas backed by system services. Each follows the
// same two steps, build and then bind its rows; a handler whose rows are not bound would never be
// reached through the dispatcher.
void AppComposition::buildServiceRequestHandlers() {
    // Media gets a function that makes its provider, so nothing is created here, and asks the
    // switch through a function as well.
    mediaRequests_ = std::make_unique<MediaRequestHandlers>(MediaRequestHandlers::Dependencies{
        .makeProvider = [this] { return providers_.makeNowPlayingProvider(); },
        .isEnabled = [this] { return hooks_.switches.isNowPlayingEnabled; },
    });
    mediaRequests_->registerRows(dispatcher_->table());
    calendarRequests_ = std::make_unique<CalendarRequestHandlers>(CalendarRequestHandlers::Dependencies{
        .provider = *providers_.calendarEvents(), .permissionCenter = *permissionCenter_});
    calendarRequests_->registerRows(dispatcher_->table());
    languageRequests_ = std::make_unique<LanguageRequestHandlers>(
        LanguageRequestHandlers::Dependencies{.provider = *providers_.languageSources(), .events = events_});
    languageRequests_->registerRows(dispatcher_->table());
    quickSettingsRequests_ = std::make_unique<QuickSettingsRequestHandlers>(
        QuickSettingsRequestHandlers::Dependencies{
            .provider = providers_.quickSettings(),
            .events = events_,
            .coordinator = [this] { return windowCoordinator_; }});
    quickSettingsRequests_->registerRows(dispatcher_->table());
    systemRequests_ = std::make_unique<SystemRequestHandlers>(SystemRequestHandlers::Dependencies{
        .permissionCenter = *permissionCenter_,
        .settingsRouter = settingsRouter_,
        .actions = systemActions_,
        .fileSystem = platform_.fileSystem,
        .workspace = platform_.workspace,
        .users = platform_.systemControls.users,
        .events = events_,
    });
    systemRequests_->registerRows(dispatcher_->table());
    trayRequests_ = std::make_unique<TrayRequestHandlers>(
        TrayRequestHandlers::Dependencies{.provider = *providers_.trayApps(), .events = events_});
    trayRequests_->registerRows(dispatcher_->table());
    appRequests_ = std::make_unique<AppRequestHandlers>(*providers_.appActions());
    appRequests_->registerRows(dispatcher_->table());
    // Start and search both get their provider from `startAppProvider`, and both announce a built
    // index with the same event, so pages need not know which of them caused the build.
    startRequests_ = std::make_unique<StartRequestHandlers>(StartRequestHandlers::Dependencies{
        .provider = [this] { return startAppProvider(); },
        .onIndexBuilt = [this] { events_.publishStartAppsIndexChanged(); },
    });
    startRequests_->registerRows(dispatcher_->table());
}

// Callbacks that need the composition hold it weakly here and do nothing, or return an empty
// value, once it is gone. The application actions are captured by shared pointer instead, so those
// entries work without the composition.
void AppComposition::buildContextMenuRequestHandlers() {
    taskbarSystemActions_ = TaskbarSystemActions::create(
        {platform_.runtime, platform_.log, platform_.workspace, platform_.windowServer,
         platform_.accessibility, platform_.preferences, platform_.fileSystem});
    std::weak_ptr<AppComposition> weak = weak_from_this();
    std::shared_ptr<AppActions> actions = providers_.appActions();
    contextMenuRequests_ = ContextMenuRequestHandlers::create({
        .runtime = platform_.runtime,
        .workspace = platform_.workspace,
        .settingsStore = *settingsStore_,
        .shellActions = taskbarSystemActions_,
        .findPin =
            [weak](const std::string& bundleIdentifier) -> std::optional<ContextMenuRequestHandlers::Pin> {
            auto self = weak.lock();
            if (!self) return std::nullopt;
            // Searches the pins as they are shown now, so a pin added or removed a moment ago is
            // taken into account. The first match gives the path; no match means the application
            // is not pinned.
            for (const auto& pinned : self->taskbarItems_->appsAsShown().pinned) {
                if (pinned.bundleIdentifier == bundleIdentifier)
                    return ContextMenuRequestHandlers::Pin{pinned.path};
            }
            return std::nullopt;
        },
        .windowSnapshot = [list = providers_.taskbarWindows()] { return list->currentSnapshot(); },
        .windowActions = std::make_shared<MenuWindowActionsAdapter>(providers_.taskbarWindows()),
        .windowActionQueue =
            [weak] {
                // Uses the window handlers' queue, not one of its own: two serial queues would let
                // a menu's action overtake one that a page asked for earlier.
                auto self = weak.lock();
                return self ? self->windowRequests_->taskbarWindowActionQueue() : nullptr;
            },
        .appActions =
            {.activate = [actions](const auto& payload) { actions->activate(payload); },
             .reveal = [actions](const auto& payload) { actions->reveal(payload); },
             .quit = [actions](
                         const auto& payload) { actions->quit(payload, AppActions::Quit::normally); },
             .forceQuit = [actions](
                              const auto& payload) { actions->quit(payload, AppActions::Quit::forced); },
             .openLoginItems = [actions] { actions->openLoginItems(); },
             .pin =
                 [weak](const auto& payload) {
                     if (auto self = weak.lock()) self->taskbarPins_->pin(payload);
                 },
             .unpin =
                 [weak](const auto& payload) {
                     if (auto self = weak.lock()) self->taskbarPins_->unpin(payload);
                 }},
        .menus = [weak]() -> ContextMenus* {
            // The result is a plain pointer into the coordinator and owns nothing, so it should be
            // fetched for each use and not stored. It is null until `openPanels` has made the
            // coordinator.
            auto self = weak.lock();
            return self && self->windowCoordinator_ ? &self->windowCoordinator_->contextMenus() : nullptr;
        },
        .openTaskbarSettings =
            [weak](const std::shared_ptr<WebView>& webView) {
                if (auto self = weak.lock()) self->openTaskbarSettings(webView);
            },
        .appCommands = {.openActivityMonitor =
                            [weak] {
                                if (auto self = weak.lock()) self->appActions().openActivityMonitor();
                            },
                        .relaunch =
                            [weak] {
                                if (auto self = weak.lock()) self->appActions().relaunch();
                            },
                        .terminate =
                            [weak] {
                                // The delegate is used without a check because `create` sets it
                                // before returning the composition.
                                if (auto self = weak.lock()) self->delegate_->terminateFromMenu();
                            }},
    });
    contextMenuRequests_->registerRows(dispatcher_->table());
}

void AppComposition::buildCoreServices() {
    std::weak_ptr<AppComposition> weak = weak_from_this();
    // Providers that exist already are handed over as they are. The notification store, start
    // applications, document search, coordinator and bridge go in as functions, so they are
    // fetched when needed.
    coreServices_ = CoreServices::create({
        .runtime = platform_.runtime,
        .settingsStore = *settingsStore_,
        .events = events_,
        .settingsNavigator = settingsNavigator_,
        .taskbarItems = *taskbarItems_,
        .taskbarApps = providers_.taskbarApps(),
        .taskbarWindows = providers_.taskbarWindows(),
        .trayApps = providers_.trayApps(),
        .languageSources = providers_.languageSources(),
        .calendarEvents = providers_.calendarEvents(),
        .quickSettings = providers_.quickSettings(),
        .trackpadMiddleClick = providers_.trackpadMiddleClick(),
        .notificationStore = [this] { return notificationStore(); },
        .startApps = [this] { return startAppProvider(); },
        .documentSearch = [this] { return search_->documentSearchProvider(); },
        .coordinator = [this] { return windowCoordinator_; },
        .bridge = [this] { return bridge_; },
        .isMiddleClickMissingPermissions =
            [this] { return !settingsRequests_->missingMiddleClickPermissions().empty(); },
        .prepareTaskbarMenus =
            [this](const TaskbarWindowSnapshot& snapshot) {
                contextMenuRequests_->prepareTaskbarAppMenus(snapshot);
            },
        .isEagerIndexingEnabled = [this] { return hooks_.switches.isEagerIndexingEnabled; },
    });
}

// The delegate decides when the two launch stages run. They reach the composition weakly, because
// the composition owns the delegate and a strong reference back would keep both alive for good.
void AppComposition::buildDelegate() {
    std::weak_ptr<AppComposition> weak = weak_from_this();
    delegate_ = AppDelegate::create({
        .runtime = platform_.runtime,
        .log = platform_.log,
        .panels = platform_.panels,
        .alerts = platform_.alerts,
        .preferences = platform_.preferences,
        .settingsStore = *settingsStore_,
        .dock = dock_,
        .openPanels =
            [weak] {
                if (auto self = weak.lock()) self->openPanels();
            },
        .startServices =
            [weak] {
                if (auto self = weak.lock()) self->startServices();
            },
        .replyToApplicationShouldTerminate = hooks_.replyToApplicationShouldTerminate,
        .requestTermination = hooks_.requestTermination,
    });
}

// The order matters: the bridge goes into the launch context, the context makes the coordinator,
// and the coordinator goes to the dispatcher. The taskbar opens last, so that its page loads only
// when events, thumbnails and icon updates are connected.
void AppComposition::openPanels() {
    std::weak_ptr<AppComposition> weak = weak_from_this();
    bridge_ = std::make_shared<WebUIBridge>(BridgeDispatcher::receiveBridgeRequest(dispatcher_), platform_.log);
    // The preferences' report is passed on through the main queue, so `then` runs there and after
    // the present call, even if the data is durable already. The function captures the preferences
    // and the queue, not the composition.
    bridge_->setDurabilityGate([&preferences = platform_.preferences,
                                &mainQueue = platform_.runtime.mainQueue()](auto then) {
        return preferences.notifyWhenDurable([&mainQueue, then = std::move(then)](Result<void> durable) {
            mainQueue.async([then, durable = std::move(durable)] { then(durable); });
        });
    });
    events_.setBridge(bridge_);
    providers_.windowThumbnails()->setOnThumbnailUpdated(
        [weak](const std::string& sessionId, std::int64_t windowId, const std::string& url) {
            if (auto self = weak.lock()) self->thumbnailRequests_->sendThumbnailUpdated(sessionId, windowId, url);
        });
    // Filled by position: bridge, settings store, page loaded, prepared panel about to show,
    // thumbnail scheme handler. The two callbacks have the same signature, so swapping them would
    // still compile.
    LaunchContext launch{bridge_, *settingsStore_,
                         [weak](WindowCase kind, const std::shared_ptr<WebView>& webView) {
                             auto self = weak.lock();
                             if (!self) return;
                             // The core services hear of the loaded page before the optional hook
                             // does, so the hook finds their work for that page already started.
                             self->coreServices_->webViewDidLoad(kind, webView);
                             if (self->hooks_.onWebViewLoaded) self->hooks_.onWebViewLoaded(kind, webView);
                         },
                         [weak](WindowCase kind, const std::shared_ptr<WebView>& webView) {
                             auto self = weak.lock();
                             // The web view is checked because the event takes a reference, which
                             // a null pointer could not give.
                             if (self && webView) self->events_.panelWillShow(kind, *webView);
                         },
                         std::make_shared<WindowThumbnailURLSchemeHandler>(providers_.windowThumbnails())};
    // A hook that makes a coordinator replaces the usual one altogether and may return null, which
    // is why the steps below check for it.
    windowCoordinator_ =
        hooks_.makeWindowCoordinator ? hooks_.makeWindowCoordinator(launch) : makePanelsCoordinator(launch);
    dispatcher_->setCoordinator(windowCoordinator_);
    if (windowCoordinator_) {
        // The audience is a function, so it is worked out from the panels open at the time of an
        // update and not from those open at launch.
        events_.setQuickSettingsAudience([weak] {
            auto self = weak.lock();
            return self ? self->quickSettingsPages() : std::vector<std::shared_ptr<WebView>>{};
        });
    }
    if (!windowCoordinator_) logger_.error("launch: no window coordinator; bridge requests are refused");
    // Icons can land one after another; their paths go to `iconRefresh_`, which hands them in sets
    // to `republishForChangedIcons`, so a burst need not republish once for each icon.
    providers_.iconCache()->setOnIconUpdated([weak](const std::string& path) {
        if (auto self = weak.lock()) self->iconRefresh_.schedule(path);
    });
    if (windowCoordinator_) (void)windowCoordinator_->open(WindowCase::taskbar);
}

std::shared_ptr<WindowCoordinator> AppComposition::makePanelsCoordinator(const LaunchContext& launch) {
    // The host and the coordinator are given the same registry, so both must be built from this
    // one member.
    auto host = WebViewHost::create(platform_.webViews, platform_.runtime, platform_.log, platform_.bundles,
                                    platform_.bundleFiles, registry_, launch.thumbnailSchemeHandler);
    auto coordinator = WindowCoordinator::create({
        .bridge = launch.bridge,
        .webViewHost = std::move(host),
        .settingsStore = launch.settingsStore,
        .runtime = platform_.runtime,
        .log = platform_.log,
        .screens = platform_.screens,
        .panels = platform_.panels,
        .resourcePath = platform_.bundles.mainBundle().resourcePath,
        .onWebViewReady = launch.onWebViewLoaded,
        .onPreparedFlyoutWillShow = launch.onPreparedPanelWillShow,
        .permissionStatuses = statusesOf(*permissionCenter_),
        .registry = registry_,
        .preparesFlyouts = hooks_.preparesFlyouts,
    });
    // The hook runs before the coordinator is stored in `windowCoordinator_`, so it must use its
    // argument and not expect the composition to know the coordinator yet.
    if (hooks_.onCoordinatorMade) hooks_.onCoordinatorMade(coordinator);
    return coordinator;
}

// Collects the web views of those quick settings panels that are open, in the order of the panel
// list. A panel without an open page gives null and is left out, so callers get no null entries;
// without a coordinator the list is empty.
std::vector<std::shared_ptr<WebView>> AppComposition::quickSettingsPages() const {
    std::vector<std::shared_ptr<WebView>> pages;
    if (!windowCoordinator_) return pages;
    for (WindowCase kind : AppEventPublisher::kQuickSettingsPanels) {
        if (auto page = windowCoordinator_->openPanelWebView(kind)) pages.push_back(std::move(page));
    }
    return pages;
}

// Has to run after `openPanels`: the weak coordinator reference is copied once, here, and if taken
// too early it would stay empty even after a coordinator is made.
void AppComposition::startServices() {
    std::weak_ptr<AppComposition> weak = weak_from_this();
    std::weak_ptr<WindowCoordinator> coordinator = windowCoordinator_;
    overlapGuard_ = TaskbarWindowOverlapGuard::create(
        {platform_.runtime, platform_.log, platform_.workspace, platform_.accessibility, platform_.screens,
         platform_.windowServer},
        [coordinator](const Screen& screen) {
            // Once the coordinator is gone there is no taskbar to keep clear of, so the reserved
            // height is 0.
            auto held = coordinator.lock();
            return held ? held->taskbar().taskbarReservedHeight(screen) : 0.0;
        });
    overlapGuard_->start();
    // There may be no updater, in which case no check is planned.
    if (SparkleUpdateController* updates = providers_.updateController())
        updates->scheduleBackgroundCheck(kUpdateCheckDelay);
    if (hooks_.switches.opensCalendarAtLaunch) {
        debugOpenCalendarTask_ = platform_.runtime.mainQueue().asyncAfter(kDebugOpenCalendarDelay, [weak] {
            // The calendar opens later than this call, so both the composition and the coordinator
            // are checked again at that time.
            auto self = weak.lock();
            if (self && self->windowCoordinator_) self->windowCoordinator_->openInFront(WindowCase::calendar);
        });
    }
}

// Opens the settings panel for the asking page, raises it and then sends it to the taskbar tab.
// The navigation goes out even without a coordinator, as the navigator depends on the bridge
// alone.
void AppComposition::openTaskbarSettings(const std::shared_ptr<WebView>& webView) {
    if (windowCoordinator_) {
        (void)windowCoordinator_->open(WindowCase::settings, webView);
        windowCoordinator_->bringToFront(WindowCase::settings);
    }
    settingsNavigator_.sendSettingsNavigation({.tab = "taskbar"});
}

// Called with the paths gathered by `iconRefresh_`. The tray is refreshed whatever the paths are,
// while the taskbar and the start index get the set to limit their work to what changed.
void AppComposition::republishForChangedIcons(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    // The tray tells its change handler only when what it shows has changed; an icon that lands
    // also brings its application into the tray at its stored place.
    providers_.trayApps()->refresh();
    taskbarItems_->republishForChangedIcons(paths);
    // Takes the start provider only if one has been made, as an icon is no reason to create it.
    // The event is sent just when the index holds one of the paths; other icons change nothing in
    // the start list.
    if (auto start = providers_.startAppProviderIfMade(); start && start->indexContainsAnyPath(paths))
        events_.publishStartAppsIndexChanged();
}

}  // namespace qvt
