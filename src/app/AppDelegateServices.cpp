// The services AppDelegate starts when the web application's panels load.
#include "app/AppDelegate.h"

namespace qvt {
namespace {

// How often the taskbar's window list is polled.
constexpr double kTaskbarWindowPollInterval = 0.75;
// How long after the core services start the search indexes are warmed.
constexpr double kEagerIndexingDelay = 2.0;

}  // namespace

void AppDelegate::trayDidChange(const TrayAppSnapshot& snapshot) {
    events_.publishTrayItems(snapshot);
}

void AppDelegate::startQuickSettingsMonitoring(const std::shared_ptr<WebView>& webView) {
    // A panel's load selects its display for the brightness and display readings.
    if (webView && windowCoordinator_) {
        if (auto display = windowCoordinator_->displayIdOfWebView(*webView))
            quickSettings_->snapshot(display);
    }
    if (didStartQuickSettingsMonitoring_) return;
    didStartQuickSettingsMonitoring_ = true;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    quickSettings_->start([weak](const QuickSettingsSnapshot& snapshot) {
        if (auto self = weak.lock()) self->events_.publishQuickSettingsState(snapshot);
    });
}

void AppDelegate::startCoreServices() {
    if (didStartCoreServices_) return;
    didStartCoreServices_ = true;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    taskbarApps_->start([weak](const TaskbarAppSnapshot& snapshot) {
        if (auto self = weak.lock()) self->taskbarItems_->appsDidChange(snapshot);
    });
    taskbarWindows_->start(kTaskbarWindowPollInterval, [weak](const TaskbarWindowSnapshot& snapshot) {
        if (auto self = weak.lock()) self->taskbarWindowsDidChange(snapshot);
    });
    // The notification database:
    notificationStore()->start([weak](const NotificationSnapshot& snapshot) {
        if (auto self = weak.lock()) self->events_.publishNotifications(snapshot);
    });
    // The tray:
    trayApps_->start([weak](const TrayAppSnapshot& snapshot) {
        if (auto self = weak.lock()) self->trayDidChange(snapshot);
    });
    // A page that asked before the tray was followed may hold an arrangement that has changed since.
    const std::optional<TrayAppSnapshot>& told = events_.lastTraySnapshot();
    if (told && told != trayApps_->lastSnapshot()) events_.publishTrayItems(*trayApps_->lastSnapshot());
    // Then the input sources:
    languageSources_->startObserving([weak](const LanguageInputSourceSnapshot& snapshot) {
        if (auto self = weak.lock()) self->events_.publishLanguageSourcesChanged(snapshot);
    });
    startQuickSettingsMonitoring(nullptr);

    // Middle click switched on in an earlier run but lacking a permission now: the security dialog
    // tells the user what to grant.
    if (settingsStore_.payload().trackpad.middleClick.enabled && windowCoordinator_ &&
        !settingsRequests_->missingMiddleClickPermissions().empty()) {
        windowCoordinator_->openInFront(WindowCase::securityDialog);
    }

    trackpadMiddleClick_->applySettings(settingsStore_.payload().trackpad.middleClick);
    if (eagerIndexingEnabled()) scheduleEagerIndexing();
}

void AppDelegate::taskbarWindowsDidChange(const TaskbarWindowSnapshot& snapshot) {
    if (contextMenuRequests_) contextMenuRequests_->prepareTaskbarAppMenus(snapshot);
    taskbarItems_->windowsDidChange(snapshot);
}

void AppDelegate::startPanelServices(WindowCase kind, const std::shared_ptr<WebView>& webView) {
    if (kind == WindowCase::calendar && !didStartCalendarObservation_) {
        didStartCalendarObservation_ = true;
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        calendarEvents_->startObserving([weak] {
            if (auto self = weak.lock()) self->events_.publishCalendarEventsChanged();
        });
    }
    if (kind == WindowCase::quickSettings || kind == WindowCase::settings)
        startQuickSettingsMonitoring(webView);
}

void AppDelegate::scheduleIconRefresh(const std::string& bundlePath) {
    iconRefresh_.schedule(bundlePath);
}

void AppDelegate::republishForChangedIcons(const std::set<std::string>& paths) {
    if (paths.empty()) return;
    // The tray tells its change handler only when what it shows has changed; an icon that lands
    // also brings its application into the tray at its stored place.
    trayApps_->refresh();
    taskbarItems_->republishForChangedIcons(paths);
    if (startAppProvider_ && startAppProvider_->indexContainsAnyPath(paths)) events_.publishStartAppsIndexChanged();
}

const std::shared_ptr<StartAppProvider>& AppDelegate::startAppProvider() {
    if (!startAppProvider_) {
        startAppProvider_ = StartAppProvider::create({platform_.runtime, platform_.log, platform_.fileSystem,
                                                      platform_.bundles, platform_.metadata, iconCache_});
    }
    return startAppProvider_;
}

void AppDelegate::scheduleEagerIndexing() {
    // The providers' getters are main-queue only, so both are made here and the utility queue only
    // starts their work, which each provider does on a queue of its own.
    std::weak_ptr<StartAppProvider> apps = startAppProvider();
    std::weak_ptr<DocumentSearchProvider> documents = search_->documentSearchProvider();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    eagerIndexingTask_ = platform_.runtime.globalQueue(QualityOfService::utility)
                             .asyncAfter(kEagerIndexingDelay, [weak, apps, documents] {
                                 if (weak.expired()) return;
                                 warmSearchIndexes(weak, apps, documents);
                             });
}

void AppDelegate::warmSearchIndexes(const std::weak_ptr<AppDelegate>& weak,
                                    const std::weak_ptr<StartAppProvider>& apps,
                                    const std::weak_ptr<DocumentSearchProvider>& documents) {
    if (auto provider = apps.lock()) {
        provider->refreshIndexIfNeeded([weak] {
            if (auto self = weak.lock()) self->events_.publishStartAppsIndexChanged();
        });
    }
    if (auto provider = documents.lock()) provider->prepareIfNeeded();
}

}  // namespace qvt
