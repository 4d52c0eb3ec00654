#include "app/CoreServices.h"

#include <cstdint>
#include <utility>

#include "foundation/json/JSONValue.h"

namespace qvt {

namespace {

// How often the taskbar's window list is polled.
constexpr double kTaskbarWindowPollInterval = 0.75;
// How long after the core services start the search indexes are warmed.
constexpr double kEagerIndexingDelay = 2.0;

}  // namespace

std::shared_ptr<CoreServices> CoreServices::create(Dependencies dependencies) {
    return std::make_shared<CoreServices>(std::move(dependencies));
}

void CoreServices::webViewDidLoad(WindowCase kind, const std::shared_ptr<WebView>& webView) {
    if (kind == WindowCase::taskbar) startCoreServices();
    if (kind == WindowCase::taskbarAppWindows && webView) sendAppWindowsTarget(*webView);
    if (kind == WindowCase::settings) d_.settingsNavigator.settingsWebViewDidLoad(webView);
    startPanelServices(kind, webView);
}

void CoreServices::sendAppWindowsTarget(WebView& webView) {
    std::shared_ptr<WebUIBridge> bridge = d_.bridge();
    if (!bridge) return;
    JSONValue bundleId(nullptr);
    JSONValue windowIds(nullptr);
    if (std::shared_ptr<WindowCoordinator> coordinator = d_.coordinator()) {
        const TaskbarPopups& popups = coordinator->flyouts().taskbarPopups();
        if (auto target = popups.taskbarAppWindowsTargetBundleId()) bundleId = *target;
        if (auto targetIds = popups.taskbarAppWindowsTargetWindowIds()) {
            JSONValue::Array ids;
            for (std::int64_t id : *targetIds) ids.emplace_back(id);
            windowIds = std::move(ids);
        }
    }
    bridge->sendEvent("taskbar.appWindowsTargetChanged",
                      JSONValue::Object{{"bundleId", bundleId}, {"windowIds", windowIds}}, webView);
}

void CoreServices::startQuickSettingsMonitoring(const std::shared_ptr<WebView>& webView) {
    // A panel's load selects its display for the brightness and display readings.
    if (webView) {
        if (std::shared_ptr<WindowCoordinator> coordinator = d_.coordinator()) {
            if (auto display = coordinator->displayIdOfWebView(*webView)) d_.quickSettings->snapshot(display);
        }
    }
    if (didStartQuickSettingsMonitoring_) return;
    didStartQuickSettingsMonitoring_ = true;
    d_.quickSettings->start([weak = weak_from_this()](const QuickSettingsSnapshot& snapshot) {
        if (auto self = weak.lock()) self->d_.events.publishQuickSettingsState(snapshot);
    });
    // A page made ahead and shown before the first change is given this first reading.
    if (const auto& first = d_.quickSettings->lastSnapshot()) d_.events.rememberQuickSettingsState(*first);
}

void CoreServices::startCoreServices() {
    if (didStartCoreServices_) return;
    didStartCoreServices_ = true;
    std::weak_ptr<CoreServices> weak = weak_from_this();
    d_.taskbarApps->start([weak](const TaskbarAppSnapshot& snapshot) {
        if (auto self = weak.lock()) self->d_.taskbarItems.appsDidChange(snapshot);
    });
    d_.taskbarWindows->start(kTaskbarWindowPollInterval, [weak](const TaskbarWindowSnapshot& snapshot) {
        if (auto self = weak.lock()) self->taskbarWindowsDidChange(snapshot);
    });
    // The notification database:
    d_.notificationStore()->start([weak](const NotificationSnapshot& snapshot) {
        if (auto self = weak.lock()) self->d_.events.publishNotifications(snapshot);
    });
    // The tray:
    d_.trayApps->start([weak](const TrayAppSnapshot& snapshot) {
        if (auto self = weak.lock()) self->d_.events.publishTrayItems(snapshot);
    });
    // A page that asked before the tray was followed may hold an arrangement that has changed since.
    const std::optional<TrayAppSnapshot>& told = d_.events.lastTraySnapshot();
    if (told && told != d_.trayApps->lastSnapshot()) d_.events.publishTrayItems(*d_.trayApps->lastSnapshot());
    // Then the input sources:
    d_.languageSources->startObserving([weak](const LanguageInputSourceSnapshot& snapshot) {
        if (auto self = weak.lock()) self->d_.events.publishLanguageSourcesChanged(snapshot);
    });
    startQuickSettingsMonitoring(nullptr);

    // Middle click switched on in an earlier run but lacking a permission now: the security dialog
    // tells the user what to grant.
    if (d_.settingsStore.payload().trackpad.middleClick.enabled && d_.isMiddleClickMissingPermissions()) {
        if (std::shared_ptr<WindowCoordinator> coordinator = d_.coordinator())
            coordinator->openInFront(WindowCase::securityDialog);
    }

    d_.trackpadMiddleClick->applySettings(d_.settingsStore.payload().trackpad.middleClick);
    if (d_.isEagerIndexingEnabled && d_.isEagerIndexingEnabled()) scheduleEagerIndexing();
}

void CoreServices::taskbarWindowsDidChange(const TaskbarWindowSnapshot& snapshot) {
    if (d_.prepareTaskbarMenus) d_.prepareTaskbarMenus(snapshot);
    d_.taskbarItems.windowsDidChange(snapshot);
}

void CoreServices::startPanelServices(WindowCase kind, const std::shared_ptr<WebView>& webView) {
    if (kind == WindowCase::calendar && !didStartCalendarObservation_) {
        didStartCalendarObservation_ = true;
        d_.calendarEvents->startObserving([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->d_.events.publishCalendarEventsChanged();
        });
    }
    if (kind == WindowCase::quickSettings || kind == WindowCase::settings)
        startQuickSettingsMonitoring(webView);
}

void CoreServices::scheduleEagerIndexing() {
    // The providers' getters are main-queue only, so both are made here and the utility queue only
    // starts their work, which each provider does on a queue of its own.
    std::weak_ptr<StartAppProvider> apps = d_.startApps();
    std::weak_ptr<DocumentSearchProvider> documents = d_.documentSearch();
    std::weak_ptr<CoreServices> weak = weak_from_this();
    eagerIndexingTask_ = d_.runtime.globalQueue(QualityOfService::utility)
                             .asyncAfter(kEagerIndexingDelay, [weak, apps, documents] {
                                 if (weak.expired()) return;
                                 warmSearchIndexes(weak, apps, documents);
                             });
}

void CoreServices::warmSearchIndexes(const std::weak_ptr<CoreServices>& weak,
                                     const std::weak_ptr<StartAppProvider>& apps,
                                     const std::weak_ptr<DocumentSearchProvider>& documents) {
    if (auto provider = apps.lock()) {
        provider->refreshIndexIfNeeded([weak] {
            if (auto self = weak.lock()) self->d_.events.publishStartAppsIndexChanged();
        });
    }
    if (auto provider = documents.lock()) provider->prepareIfNeeded();
}

}  // namespace qvt
