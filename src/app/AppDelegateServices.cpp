// The services AppDelegate starts when the web application's panels load, and its publishers.
#include "app/AppDelegate.h"
#include "services/media/NowPlayingPayload.h"

namespace qvt {
namespace {

// How often the taskbar's window list is polled.
constexpr double kTaskbarWindowPollInterval = 0.75;

}  // namespace

void AppDelegate::publishSettingsChanged(const SettingsSnapshot& snapshot) {
    settingsChanged_.publish(bridge_.get(), snapshot);
}

void AppDelegate::publishPermissionChanged(PermissionKind kind, PermissionStatus status) {
    if (!bridge_) return;
    bridge_->broadcastEvent("permission.changed",
                            JSONValue::Object{{"permission", std::string(rawValue(kind))},
                                              {"status", std::string(rawValue(status))}});
}

void AppDelegate::publishAppWindowsTargetChanged(const std::string& bundleId,
                                                 const std::optional<std::vector<std::int64_t>>& windowIds) {
    if (!bridge_) return;
    JSONValue::Object payload{{"bundleId", bundleId}};
    if (windowIds) {
        JSONValue::Array ids;
        for (std::int64_t id : *windowIds) ids.emplace_back(static_cast<double>(id));
        payload.emplace("windowIds", std::move(ids));
    }
    bridge_->broadcastEvent("taskbar.appWindowsTargetChanged", std::move(payload));
}

void AppDelegate::publishLanguageSourcesChanged(const LanguageInputSourceSnapshot& snapshot) {
    if (bridge_) bridge_->broadcastEvent("language.sourcesChanged", languageSourcesPayload(snapshot));
}

void AppDelegate::publishCalendarEventsChanged() {
    if (bridge_) bridge_->broadcastEvent("calendar.eventsChanged", std::nullopt);
}

void AppDelegate::publishQuickSettingsState(const QuickSettingsSnapshot& snapshot) {
    quickSettingsChanged_.publish(bridge_.get(), snapshot);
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
        if (auto self = weak.lock()) self->publishQuickSettingsState(snapshot);
    });
}

void AppDelegate::startCoreServices() {
    if (didStartCoreServices_) return;
    didStartCoreServices_ = true;
    // Not part of this build yet: the application list, which starts first. Then the window list:
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    taskbarWindows_->start(kTaskbarWindowPollInterval, [weak](const TaskbarWindowSnapshot& snapshot) {
        if (auto self = weak.lock()) self->taskbarWindowsDidChange(snapshot);
    });
    notificationStore()->start([weak](const NotificationSnapshot& snapshot) {
        if (auto self = weak.lock()) self->publishNotifications(snapshot);
    });
    // Not part of this build yet: the tray. Then the input sources:
    languageSources_->startObserving([weak](const LanguageInputSourceSnapshot& snapshot) {
        if (auto self = weak.lock()) self->publishLanguageSourcesChanged(snapshot);
    });
    startQuickSettingsMonitoring(nullptr);

    // Middle click switched on in an earlier run but lacking a permission now: the security dialog
    // tells the user what to grant.
    if (settingsStore_.payload().trackpad.middleClick.enabled && windowCoordinator_ &&
        !settingsRequests_->missingMiddleClickPermissions().empty()) {
        windowCoordinator_->openInFront(WindowCase::securityDialog);
    }

    trackpadMiddleClick_->applySettings(settingsStore_.payload().trackpad.middleClick);
    // Not part of this build yet: when eagerIndexingEnabled(), the search-index warm-up 2.0 s later. The
    // warm-up builds its providers here on the main queue and hands only their indexing to the utility queue,
    // so no provider is ever built from two threads.
}

void AppDelegate::taskbarWindowsDidChange(const TaskbarWindowSnapshot& snapshot) {
    if (!bridge_) return;
    lastTaskbarWindowSnapshot_ = snapshot;
    // Not part of this build yet: "taskbar.itemsChanged", whose payload joins these windows with the
    // pinned and running applications and the active one, goes out from here once the application
    // list is built.
}

void AppDelegate::startPanelServices(WindowCase kind, const std::shared_ptr<WebView>& webView) {
    if (kind == WindowCase::calendar && !didStartCalendarObservation_) {
        didStartCalendarObservation_ = true;
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        calendarEvents_->startObserving([weak] {
            if (auto self = weak.lock()) self->publishCalendarEventsChanged();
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
    // Not part of this build yet: the taskbar, the tray and the start menu's index, which are
    // republished here when one of the paths is on them and what they show has changed.
}

}  // namespace qvt
