// The bridge request dispatcher of AppDelegate, and the request handlers it is built with.
#include <utility>

#include "app/AppDelegate.h"
#include "app/MenuWindowActionsAdapter.h"
#include "app/TaskbarWindowActionsAdapter.h"
#include "platform/Check.h"

namespace qvt {

void AppDelegate::buildRequestHandlers() {
    // Each area is built with the services it needs and binds its own rows; rows of areas not built
    // yet stay unbound and are answered "not_available" by the dispatcher.
    settingsRequests_ = std::make_unique<SettingsRequestHandlers>(SettingsRequestHandlers::Dependencies{
        .settingsStore = settingsStore_,
        .permissionCenter = permissionCenter_,
        .accessibility = platform_.accessibility,
        .windowServer = platform_.windowServer,
        .screenCapture = platform_.screenCapture,
        .events = *this,
    });
    settingsRequests_->registerRows(requestTable_);
    // The reaction lives inside this delegate, so it may reach the coordinator through `this`.
    settingsReaction_ = std::make_unique<SettingsReaction>(SettingsReaction::Dependencies{
        .settingsStore = settingsStore_,
        .events = *this,
        .dock = dockIntegrationController_,
        .trackpad = *trackpadMiddleClick_,
        .coordinator = [this] { return windowCoordinator_; },
    });

    aiRequests_ = std::make_unique<AIRequestHandlers>(AIRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .provider =
            [this] {
                if (!aiProvider_) {
                    aiProvider_ = AIProvider::create(platform_.runtime, platform_.network, platform_.keychain,
                                                     platform_.log, AIEndpoints::fromEnvironment(platform_.runtime));
                }
                return aiProvider_;
            },
        .bridge = [this] { return bridge_; },
    });
    aiRequests_->registerRows(requestTable_);
    // The window list is made here but polls only once the core services start; the window-id
    // requests act through it from the start.
    taskbarWindows_ = TaskbarWindowProvider::create({platform_.runtime, platform_.log, platform_.workspace,
                                                     platform_.windowServer, platform_.accessibility,
                                                     platform_.bundles, iconCache_});
    windowRequests_ = std::make_unique<WindowRequestHandlers>(WindowRequestHandlers::Dependencies{
        .runtime = platform_.runtime,
        .windowActions = std::make_shared<TaskbarWindowActionsAdapter>(taskbarWindows_),
    });
    windowRequests_->registerRows(requestTable_);
    taskbarPopupRequests_ = std::make_unique<TaskbarPopupRequestHandlers>(*this);
    taskbarPopupRequests_->registerRows(requestTable_);
    buildTaskbarAppRequestHandlers();
    windowThumbnails_ =
        WindowThumbnailService::create({platform_.runtime, platform_.log, platform_.screenCapture});
    thumbnailRequests_ = std::make_unique<ThumbnailRequestHandlers>(ThumbnailRequestHandlers::Dependencies{
        .service = windowThumbnails_,
        .screens = platform_.screens,
        .bridge = [this] { return bridge_; },
    });
    thumbnailRequests_->registerRows(requestTable_);
    buildNotificationRequestHandlers();
    buildServiceRequestHandlers();
    buildSearchRequestHandlers();
}

void AppDelegate::buildContextMenuRequestHandlers() {
    taskbarSystemActions_ = TaskbarSystemActions::create(
        {platform_.runtime, platform_.log, platform_.workspace, platform_.windowServer,
         platform_.accessibility, platform_.preferences, platform_.fileSystem});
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
                return weak.lock() ? weak.lock()->windowRequests_->taskbarWindowActionQueue() : nullptr;
            },
        .callHandler =
            [weak](std::string_view method, std::optional<JSONValue::Object> payload) {
                if (auto app = weak.lock()) app->callHandlerDirectly(method, std::move(payload));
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
                                if (auto app = weak.lock()) app->appRequests_->relaunch();
                            },
                        .terminate =
                            [weak] {
                                auto app = weak.lock();
                                if (app && app->applicationShouldTerminate() == TerminateReply::now &&
                                    app->replyToApplicationShouldTerminate_) {
                                    app->replyToApplicationShouldTerminate_(true);
                                }
                            }},
    });
    contextMenuRequests_->registerRows(requestTable_);
}

void AppDelegate::openTaskbarSettings(const std::shared_ptr<WebView>& webView) {
    if (windowCoordinator_) {
        windowCoordinator_->open(WindowCase::settings, webView);
        windowCoordinator_->bringToFront(WindowCase::settings);
    }
    sendSettingsNavigation({.tab = "taskbar"});
}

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
    pinRequests_->registerRows(requestTable_);
}

void AppDelegate::buildServiceRequestHandlers() {
    calendarEvents_ = CalendarEventProvider::create(platform_.calendar, platform_.runtime);
    auto locale = platform_.runtime.environment("LC_ALL");
    if (!locale || locale->empty()) locale = platform_.runtime.environment("LANG");
    languageSources_ = LanguageInputSourceProvider::create(platform_.inputSources, platform_.runtime,
                                                           platform_.log, locale.value_or("en"));
    mediaRequests_ = std::make_unique<MediaRequestHandlers>(MediaRequestHandlers::Dependencies{
        .makeProvider =
            [this] {
                NowPlayingProvider::Ports ports{
                    platform_.runtime,   platform_.log,     platform_.childProcesses, platform_.appleScript,
                    platform_.workspace, platform_.bundles, platform_.mediaKeys,      iconCache_};
                return NowPlayingProvider::create(ports,
                                                  mediaHelperProgram(platform_.bundles.mainBundle().path));
            },
        .isEnabled = [this] { return nowPlayingEnabled(); },
    });
    mediaRequests_->registerRows(requestTable_);
    calendarRequests_ = std::make_unique<CalendarRequestHandlers>(CalendarRequestHandlers::Dependencies{
        .provider = *calendarEvents_, .permissionCenter = permissionCenter_});
    calendarRequests_->registerRows(requestTable_);
    languageRequests_ = std::make_unique<LanguageRequestHandlers>(
        LanguageRequestHandlers::Dependencies{.provider = *languageSources_, .events = *this});
    languageRequests_->registerRows(requestTable_);
    quickSettingsRequests_ = std::make_unique<QuickSettingsRequestHandlers>(
        QuickSettingsRequestHandlers::Dependencies{.provider = quickSettings_, .events = *this});
    quickSettingsRequests_->registerRows(requestTable_);
    systemRequests_ = std::make_unique<SystemRequestHandlers>(SystemRequestHandlers::Dependencies{
        .permissionCenter = permissionCenter_,
        .settingsRouter = settingsRouter_,
        .actions = systemActions_,
        .fileSystem = platform_.fileSystem,
        .workspace = platform_.workspace,
        .users = platform_.systemControls.users,
        .events = *this,
    });
    systemRequests_->registerRows(requestTable_);
    trayApps_ =
        TrayAppProvider::create({platform_.workspace, platform_.bundles, platform_.fileSystem, platform_.log},
                                iconCache_, trayLayoutStore_);
    trayRequests_ = std::make_unique<TrayRequestHandlers>(
        TrayRequestHandlers::Dependencies{.provider = *trayApps_, .events = *this});
    trayRequests_->registerRows(requestTable_);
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
    appRequests_->registerRows(requestTable_);
    startRequests_ = std::make_unique<StartRequestHandlers>(StartRequestHandlers::Dependencies{
        .provider = [this] { return startAppProvider(); },
        .onIndexBuilt = [this] { publishStartAppsIndexChanged(); },
    });
    startRequests_->registerRows(requestTable_);
}

WebUIBridge::Handler AppDelegate::receiveBridgeRequest(std::weak_ptr<AppDelegate> weakApp) {
    return [weakApp = std::move(weakApp)](const BridgeRequest& request,
                                          const std::shared_ptr<WebView>& webView, BridgeReply reply) {
        if (auto app = weakApp.lock()) return app->handleBridgeRequest(request, webView, std::move(reply));
        std::move(reply).fail("bridge_unavailable", "Bridge not ready");
    };
}

void AppDelegate::handleBridgeRequest(const BridgeRequest& request, const std::shared_ptr<WebView>& webView,
                                      BridgeReply reply) {
#ifndef NDEBUG
    // Handlers touch panels, web views and the bridge, which live on the main queue only.
    QVT_CHECK(platform_.runtime.mainQueue().isCurrent());
#endif
    if (!windowCoordinator_) {
        return std::move(reply).fail("coordinator_unavailable", "Window coordinator not ready");
    }
    const BridgeMethodTable::Row* row = requestTable_.find(request.type);
    if (!row) return std::move(reply).fail("unsupported", "Unsupported bridge message");
    // The coordinator is held for the call, so a handler that closes the last panel cannot pull it away.
    std::shared_ptr<AppWindowCoordinator> coordinator = windowCoordinator_;
    BridgeCall call{request.id, row->name, request.payload, *coordinator, webView};
    if (!row->handler) return std::move(reply).send(BridgeMethodTable::notAvailable(call));
    row->handler(call, std::move(reply));
}

void AppDelegate::callHandlerDirectly(std::string_view method, std::optional<JSONValue::Object> payload,
                                      const std::shared_ptr<WebView>& webView) {
    BridgeRequest request{platform_.runtime.makeUUID(), std::string(method), std::move(payload)};
    BridgeReply unread = BridgeReply::detached(request.id);
    handleBridgeRequest(request, webView, std::move(unread));
}

}  // namespace qvt
