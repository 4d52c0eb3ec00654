#include "panels/WindowCoordinator.h"

#include <fmt/format.h>

namespace qvt {

namespace {

constexpr double kNotificationsCloseDelay = 0.32;

}  // namespace

std::shared_ptr<WindowCoordinator> WindowCoordinator::create(Dependencies dependencies) {
    std::shared_ptr<WindowCoordinator> coordinator(new WindowCoordinator(std::move(dependencies)));
    coordinator->startObservingScreens();
    return coordinator;
}

WindowCoordinator::WindowCoordinator(Dependencies d)
    : bridge_(std::move(d.bridge)),
      webViewHost_(std::move(d.webViewHost)),
      settingsStore_(d.settingsStore),
      onWebViewReady_(std::move(d.onWebViewReady)),
      logger_(d.log, "WindowCoordinator"),
      runtime_(d.runtime),
      screens_(d.screens),
      panels_(d.panels),
      registry_(d.registry),
      permissionStatuses_(std::move(d.permissionStatuses)),
      backdrops_(d.panels, d.log, std::move(d.resourcePath)) {}

void WindowCoordinator::startObservingScreens() {
    screenObserver_ = screens_.addScreenParametersObserver([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->relayoutWindows();
    });
}

WindowCoordinator::~WindowCoordinator() {
    if (screenObserver_) screens_.removeObserver(*screenObserver_);
    for (auto* observer :
         {&quickSettingsWindowObserver_, &languageWindowObserver_, &trayWindowObserver_,
          &trayMenuWindowObserver_, &taskbarContextMenuWindowObserver_, &notificationsWindowObserver_}) {
        removeWindowObserver(*observer);
    }
    for (auto* pair : {&languageMonitors_, &quickSettingsMonitors_, &searchMonitors_, &startMonitors_,
                       &trayMenuMonitors_, &taskbarContextMenuMonitors_, &notificationsMonitors_,
                       &calendarMonitors_, &taskbarAppWindowsMonitors_}) {
        removeMonitors(*pair);
    }
    if (taskbarAppWindowsHoverMonitor_) panels_.removeMonitor(*taskbarAppWindowsHoverMonitor_);
    taskbarAppWindowsHoverCloseWorkItem_.cancel();
    removeMonitors(taskbarOverflowMonitors_);
    notificationsCloseWorkItem_.cancel();
    isNotificationsClosing_ = false;
    taskbarAutoHideTimer_.reset();
    taskbarAutoHideHideDeadlines_.clear();
}

void WindowCoordinator::removeMonitors(MonitorPair& pair) {
    for (auto* token : {&pair.local, &pair.global}) {
        if (*token) panels_.removeMonitor(**token);
        token->reset();
    }
}

void WindowCoordinator::removeWindowObserver(std::optional<ObserverToken>& observer) {
    if (observer) panels_.removeObserver(*observer);
    observer.reset();
}

Result<void> WindowCoordinator::open(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    logger_.debug(fmt::format("open window {}", rawValue(windowCase)));
    if (windowCase != WindowCase::taskbar) return showFlyout(windowCase, requester);

    isTaskbarOpen_ = true;
    syncTaskbarWindows();
    updateTaskbarAutoHide();
    if (taskbarWindows_.empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the taskbar on");
    }
    return Result<void>::success();
}

void WindowCoordinator::close(WindowCase windowCase) {
    if (windowCase != WindowCase::taskbar) {
        closeFlyout(windowCase);
        return;
    }
    isTaskbarOpen_ = false;
    for (auto& [display, panel] : taskbarWindows_) panel->panel().orderOut();
    taskbarWindows_.clear();
    taskbarAutoHideTimer_.reset();
    taskbarAutoHideHideDeadlines_.clear();
}

void WindowCoordinator::closeFlyout(WindowCase windowCase) {
    PanelRef* field = flyoutField(windowCase);
    if (!field || !*field) return;
    PanelRef panel = *field;

    if (windowCase == WindowCase::notifications) {
        // The page first plays its closing transition; the panel goes a moment later unless it is
        // opened again meanwhile.
        if (isNotificationsClosing_) return;
        isNotificationsClosing_ = true;
        if (auto webView = firstWebView(panel->panel())) {
            bridge_->sendEvent("window.closeRequested", JSONValue::Object{{"window", "notifications"}},
                               *webView);
        }
        notificationsCloseWorkItem_ =
            runtime_.mainQueue().asyncAfter(kNotificationsCloseDelay, [weak = weak_from_this()] {
                auto self = weak.lock();
                if (!self || !self->notificationsWindow_) return;
                self->notifyWindowClosed(WindowCase::notifications);
                self->removeWindowObserver(self->notificationsWindowObserver_);
                self->notificationsCloseWorkItem_.cancel();
                self->isNotificationsClosing_ = false;
                self->removeMonitors(self->notificationsMonitors_);
                self->notificationsWindow_->panel().orderOut();
                self->notificationsWindow_.reset();
            });
        return;
    }

    if (windowCase == WindowCase::start) {
        logger_.debug(fmt::format("start window closing isVisible={} isKey={}", panel->panel().isVisible(),
                                  panel->panel().isKeyWindow()));
    }
    notifyWindowClosed(windowCase);
    switch (windowCase) {
        case WindowCase::taskbarAppWindows:
            removeMonitors(taskbarAppWindowsMonitors_);
            if (taskbarAppWindowsHoverMonitor_) panels_.removeMonitor(*taskbarAppWindowsHoverMonitor_);
            taskbarAppWindowsHoverMonitor_.reset();
            taskbarAppWindowsHoverCloseWorkItem_.cancel();
            break;
        case WindowCase::taskbarOverflow: removeMonitors(taskbarOverflowMonitors_); break;
        case WindowCase::start: removeMonitors(startMonitors_); break;
        case WindowCase::search: removeMonitors(searchMonitors_); break;
        case WindowCase::calendar: removeMonitors(calendarMonitors_); break;
        case WindowCase::quickSettings:
            removeWindowObserver(quickSettingsWindowObserver_);
            removeMonitors(quickSettingsMonitors_);
            break;
        case WindowCase::language:
            removeWindowObserver(languageWindowObserver_);
            removeMonitors(languageMonitors_);
            break;
        case WindowCase::tray: removeWindowObserver(trayWindowObserver_); break;
        default: break;
    }
    panel->panel().orderOut();
    field->reset();
    switch (windowCase) {
        case WindowCase::taskbarAppWindows:
            taskbarAppWindowsTargetBundleIdValue_.reset();
            taskbarAppWindowsTargetWindowIdsValue_.reset();
            taskbarAppWindowsAnchorFrame_.reset();
            taskbarAppWindowsButtonAnchorFrame_.reset();
            break;
        case WindowCase::taskbarOverflow:
            taskbarOverflowAnchorFrame_.reset();
            taskbarOverflowButtonAnchorFrame_.reset();
            break;
        case WindowCase::start: startButtonAnchorFrame_.reset(); break;
        case WindowCase::search: searchButtonAnchorFrame_.reset(); break;
        case WindowCase::quickSettings:
            quickSettingsButtonAnchorFrame_.reset();
            quickSettingsIsReady_ = false;
            break;
        case WindowCase::language:
            languageAnchorFrame_.reset();
            languageButtonAnchorFrame_.reset();
            break;
        case WindowCase::tray: trayAnchorFrame_.reset(); break;
        default: break;
    }
}

WindowCoordinator::PanelRef WindowCoordinator::window(WindowCase windowCase,
                                                      const std::shared_ptr<WebView>& webView) const {
    std::shared_ptr<Panel> hostWindow;
    if (webView) {
        if (auto view = panels_.viewForWebView(webView)) hostWindow = (*view)->window();
    }
    if (windowCase == WindowCase::taskbar) {
        if (hostWindow) {
            for (const auto& [display, panel] : taskbarWindows_) {
                if (panel->platformPanel() == hostWindow) return panel;
            }
        }
        return taskbarWindowUnderMouse();
    }
    const PanelRef* field = flyoutField(windowCase);
    return field ? *field : nullptr;
}

WindowCoordinator::PanelRef* WindowCoordinator::flyoutField(WindowCase windowCase) {
    return const_cast<PanelRef*>(std::as_const(*this).flyoutField(windowCase));
}

const WindowCoordinator::PanelRef* WindowCoordinator::flyoutField(WindowCase windowCase) const {
    switch (windowCase) {
        case WindowCase::taskbar: return nullptr;
        case WindowCase::taskbarAppWindows: return &taskbarAppWindowsWindow_;
        case WindowCase::taskbarOverflow: return &taskbarOverflowWindow_;
        case WindowCase::start: return &startWindow_;
        case WindowCase::search: return &searchWindow_;
        case WindowCase::calendar: return &calendarWindow_;
        case WindowCase::quickSettings: return &quickSettingsWindow_;
        case WindowCase::language: return &languageWindow_;
        case WindowCase::tray: return &trayWindow_;
        case WindowCase::notifications: return &notificationsWindow_;
        case WindowCase::securityDialog: return &securityDialogWindow_;
        case WindowCase::settings: return &settingsWindow_;
    }
    return nullptr;
}

const TaskbarSettings& WindowCoordinator::taskbarSettings() const {
    return settingsStore_.payload().taskbar;
}

Size WindowCoordinator::specSize(WindowCase windowCase) const {
    return registry_.spec(windowCase).defaultSize;
}

}  // namespace qvt
