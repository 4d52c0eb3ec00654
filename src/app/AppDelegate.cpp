#include "app/AppDelegate.h"

#include <utility>

#include "taskbar/thumbnails/WindowThumbnailURLSchemeHandler.h"

namespace qvt {

namespace {

constexpr double kDebugOpenCalendarDelay = 0.4;
constexpr double kQuickSettingsPollInterval = 2.0;
constexpr double kUpdateCheckDelay = 10.0;

JSONValue optionalString(const std::optional<std::string>& text) {
    return text ? JSONValue(*text) : JSONValue(nullptr);
}

JSONValue::Object settingsNavigationPayload(const AppDelegate::SettingsNavigation& navigation) {
    return {{"tab", optionalString(navigation.tab)},
            {"query", optionalString(navigation.query)},
            {"anchor", optionalString(navigation.anchor)}};
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Dependencies dependencies) {
    auto app = std::make_shared<AppDelegate>(std::move(dependencies));
    // The menus' entries reach the application through a weak reference to it, which only an
    // owned application can give.
    app->buildContextMenuRequestHandlers();
    return app;
}

AppDelegate::AppDelegate(Dependencies dependencies)
    : platform_(dependencies.platform),
      settingsStore_(dependencies.settingsStore),
      permissionCenter_(dependencies.permissionCenter),
      makeWindowCoordinator_(std::move(dependencies.makeWindowCoordinator)),
      replyToApplicationShouldTerminate_(std::move(dependencies.replyToApplicationShouldTerminate)),
      requestTermination_(std::move(dependencies.requestTermination)),
      logger_(platform_.log, "AppDelegate"),
      dispatcher_(std::make_shared<BridgeDispatcher>(platform_.runtime)),
      iconCache_(AppIconCache::create(
          {platform_.runtime, platform_.log, platform_.bundles, platform_.fileSystem, platform_.images})),
      // The debouncer is a member, so its pending refresh dies with the delegate.
      iconRefresh_(platform_.runtime.mainQueue(),
                   [this](std::set<std::string> paths) { republishForChangedIcons(paths); }),
      dockIntegrationController_(platform_.preferences, platform_.processes, platform_.log),
      quickSettings_(QuickSettingsProvider::create(
          {platform_.runtime, platform_.log, platform_.hostStatistics, platform_.powerSources,
           platform_.systemControls, platform_.processes},
          kQuickSettingsPollInterval)),
      settingsRouter_(platform_.workspace, platform_.log),
      systemActions_(platform_.systemControls.power, platform_.processes, platform_.log),
      trackpadMiddleClick_(TrackpadMiddleClickManager::create(
          {platform_.runtime, platform_.log, platform_.systemControls.multitouch,
           platform_.systemControls.pointer, platform_.windowServer})),
      makeUpdater_(std::move(dependencies.makeUpdater)),
      trayLayoutStore_(platform_.preferences, platform_.log),
      switches_(std::move(dependencies.switches)) {
    buildRequestHandlers();
}

AppDelegate::~AppDelegate() {
    // A window action still running on its queue may keep the list alive a little longer; it must
    // not poll for a delegate that is gone.
    if (taskbarWindows_) taskbarWindows_->stop();
}

void AppDelegate::applicationDidFinishLaunching() {
    // The web application is designed for the light appearance, whatever the system uses.
    platform_.panels.setApplicationAppearance(Appearance::aqua);
    makeBridgeAndCoordinator();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    iconCache_->setOnIconUpdated([weak](const std::string& path) {
        if (auto self = weak.lock()) self->scheduleIconRefresh(path);
    });
    if (windowCoordinator_) windowCoordinator_->open(WindowCase::taskbar, nullptr);
    dockIntegrationController_.apply(settingsStore_.payload().dock.hideDockOnLaunch);
    // Termination signals are watched by the process entry, which owns the main loop and hands each
    // one to handleTerminationSignal.
    startOverlapGuard();
    if (SparkleUpdateController* updates = updateController())
        updates->scheduleBackgroundCheck(kUpdateCheckDelay);
    if (platform_.runtime.environment("QVT_DEBUG_OPEN_CALENDAR") == "1") {
        debugOpenCalendarTask_ = platform_.runtime.mainQueue().asyncAfter(kDebugOpenCalendarDelay, [weak] {
            if (auto self = weak.lock()) self->debugOpenCalendar();
        });
    }
}

void AppDelegate::startOverlapGuard() {
    std::weak_ptr<AppWindowCoordinator> coordinator = windowCoordinator_;
    overlapGuard_ = TaskbarWindowOverlapGuard::create(
        {platform_.runtime, platform_.log, platform_.workspace, platform_.accessibility, platform_.screens,
         platform_.windowServer},
        [coordinator](const Screen& screen) {
            auto held = coordinator.lock();
            return held ? held->taskbarReservedHeight(screen) : 0.0;
        });
    overlapGuard_->start();
}

SparkleUpdateController* AppDelegate::updateController() {
    if (!updateController_ && makeUpdater_) {
        updateController_ = SparkleUpdateController::create(platform_.runtime, platform_.log, makeUpdater_());
    }
    return updateController_.get();
}

void AppDelegate::makeBridgeAndCoordinator() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    bridge_ = std::make_shared<WebUIBridge>(BridgeDispatcher::receiveBridgeRequest(dispatcher_), platform_.log);
    bridge_->setDurabilityGate([&preferences = platform_.preferences,
                                &mainQueue = platform_.runtime.mainQueue()](auto then) {
        return preferences.notifyWhenDurable([&mainQueue, then = std::move(then)](Result<void> durable) {
            mainQueue.async([then, durable = std::move(durable)] { then(durable); });
        });
    });
    events_.setBridge(bridge_);
    windowThumbnails_->setOnThumbnailUpdated(
        [weak](const std::string& sessionId, std::int64_t windowId, const std::string& url) {
            if (auto self = weak.lock())
                self->thumbnailRequests_->sendThumbnailUpdated(sessionId, windowId, url);
        });
    if (makeWindowCoordinator_) {
        windowCoordinator_ = makeWindowCoordinator_(
            LaunchContext{bridge_, settingsStore_,
                          [weak](WindowCase kind, const std::shared_ptr<WebView>& webView) {
                              if (auto self = weak.lock()) self->webViewDidLoad(kind, webView);
                          },
                          std::make_shared<WindowThumbnailURLSchemeHandler>(windowThumbnails_)});
    }
    dispatcher_->setCoordinator(windowCoordinator_);
    if (!windowCoordinator_) logger_.error("launch: no window coordinator; bridge requests are refused");
}

bool AppDelegate::environmentSwitch(const char* name, std::optional<bool>& cache) {
    if (!cache) cache = platform_.runtime.environment(name) == "1";
    return *cache;
}

bool AppDelegate::eagerIndexingEnabled() {
    return environmentSwitch("QVT_EAGER_INDEXING", eagerIndexingSwitch_);
}

bool AppDelegate::nowPlayingEnabled() {
    return !environmentSwitch("QVT_DISABLE_NOW_PLAYING", disableNowPlayingSwitch_);
}

void AppDelegate::debugOpenCalendar() {
    if (windowCoordinator_) windowCoordinator_->openInFront(WindowCase::calendar);
}

void AppDelegate::webViewDidLoad(WindowCase kind, const std::shared_ptr<WebView>& webView) {
    if (kind == WindowCase::taskbar) startCoreServices();
    if (kind == WindowCase::taskbarAppWindows && webView) sendAppWindowsTarget(*webView);
    if (kind == WindowCase::settings && webView) {
        settingsWebView_ = webView;
        deliverPendingSettingsNavigation(*webView);
    }
    startPanelServices(kind, webView);
}

void AppDelegate::sendAppWindowsTarget(WebView& webView) {
    if (!bridge_) return;
    JSONValue bundleId(nullptr);
    JSONValue windowIds(nullptr);
    if (windowCoordinator_) {
        AppWindowCoordinator::AppWindowsTarget target = windowCoordinator_->appWindowsTarget();
        if (target.bundleId) bundleId = *target.bundleId;
        if (target.windowIds) {
            JSONValue::Array ids;
            for (std::int64_t id : *target.windowIds) ids.emplace_back(id);
            windowIds = std::move(ids);
        }
    }
    bridge_->sendEvent("taskbar.appWindowsTargetChanged",
                       JSONValue::Object{{"bundleId", bundleId}, {"windowIds", windowIds}}, webView);
}

void AppDelegate::deliverPendingSettingsNavigation(WebView& webView) {
    if (!pendingSettingsNavigation_) return;
    if (bridge_)
        bridge_->sendEvent("settings.navigate", settingsNavigationPayload(*pendingSettingsNavigation_),
                           webView);
    pendingSettingsNavigation_.reset();
}

void AppDelegate::sendSettingsNavigation(const SettingsNavigation& navigation,
                                         const std::shared_ptr<WebView>& webView) {
    if (!bridge_) return;
    std::shared_ptr<WebView> target = webView ? webView : settingsWebView_.lock();
    if (!target) {
        pendingSettingsNavigation_ = navigation;
        return;
    }
    bridge_->sendEvent("settings.navigate", settingsNavigationPayload(navigation), *target);
}

}  // namespace qvt
