#include "panels/WindowCoordinator.h"

#include <fmt/format.h>

#include "panels/ScreenLookup.h"

namespace qvt {

namespace {

constexpr double kNotificationsCloseDelay = 0.32;
// A flyout made ahead comes a moment after its predecessor closed, so it does not slow the close.
constexpr double kPrepareAfterCloseDelay = 0.3;

}  // namespace

std::shared_ptr<WindowCoordinator> WindowCoordinator::create(Dependencies dependencies) {
    const bool preparesFlyouts = dependencies.preparesFlyouts;
    LogSink& log = dependencies.log;
    const WindowRegistry& registry = dependencies.registry;
    std::shared_ptr<WebViewHost> webViewHost = std::move(dependencies.webViewHost);
    std::string resourcePath = std::move(dependencies.resourcePath);
    std::shared_ptr<WindowCoordinator> coordinator(new WindowCoordinator(std::move(dependencies)));
    std::weak_ptr<WindowCoordinator> weak = coordinator;
    coordinator->factory_ = PanelFactory::create({
        .bridge = coordinator->bridge_,
        .webViewHost = std::move(webViewHost),
        .settingsStore = coordinator->settingsStore_,
        .runtime = coordinator->runtime_,
        .log = log,
        .panels = coordinator->panels_,
        .resourcePath = std::move(resourcePath),
        .registry = registry,
        .preparesFlyouts = preparesFlyouts,
        .onTaskbarEvent =
            [weak](const Event& event, const PanelRef& panel) {
                if (auto self = weak.lock()) self->sendTaskbarPointerEvent(event, panel);
            },
        .pushPermissionStatuses =
            [weak](WebView& webView) {
                if (auto self = weak.lock()) self->pushPermissionStatuses(webView);
            },
        .onWebViewReady = coordinator->onWebViewReady_,
    });
    coordinator->taskbar_ = std::make_unique<TaskbarPanels>(TaskbarPanels::Dependencies{
        .runtime = coordinator->runtime_,
        .panels = coordinator->panels_,
        .screens = coordinator->screens_,
        .settingsStore = coordinator->settingsStore_,
        .log = log,
        .makeTaskbarPanel = [weak]() -> Result<PanelRef> {
            auto self = weak.lock();
            if (!self) return makeError(std::string(kWindowUnavailable), "The coordinator is gone");
            return self->factory_->makeWindow(WindowCase::taskbar, true);
        },
        .flyoutDisplayIds =
            [weak] {
                auto self = weak.lock();
                return self ? self->flyoutDisplayIds() : std::set<std::uint32_t>{};
            },
    });
    coordinator->contextMenus_ = ContextMenuPresenter::create({
        .runtime = coordinator->runtime_,
        .panels = coordinator->panels_,
        .screens = coordinator->screens_,
        .isTaskbarPanel =
            [weak](const std::shared_ptr<Panel>& panel) {
                auto self = weak.lock();
                return self && self->taskbar_->isTaskbarPanel(panel);
            },
        .isTrayPopupVisible =
            [weak] {
                auto self = weak.lock();
                return self && self->flyouts_.find(WindowCase::tray)->isVisible();
            },
        .closeAppWindowsPopup =
            [weak] {
                auto self = weak.lock();
                if (self && self->flyouts_.find(WindowCase::taskbarAppWindows)->panel)
                    self->close(WindowCase::taskbarAppWindows);
            },
    });
    coordinator->startObservingScreens();
    return coordinator;
}

WindowCoordinator::WindowCoordinator(Dependencies d)
    : bridge_(std::move(d.bridge)),
      settingsStore_(d.settingsStore),
      onWebViewReady_(std::move(d.onWebViewReady)),
      logger_(d.log, "WindowCoordinator"),
      runtime_(d.runtime),
      screens_(d.screens),
      panels_(d.panels),
      permissionStatuses_(std::move(d.permissionStatuses)) {}

// The slots, the auto-hide and the screen observer let go of their monitors, observers, timer and
// pending work as members; panels are not ordered out.
WindowCoordinator::~WindowCoordinator() = default;

void WindowCoordinator::startObservingScreens() {
    screenObserver_ =
        ScopedScreenObserver(screens_, screens_.addScreenParametersObserver([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->relayoutWindows();
        }));
}

Result<void> WindowCoordinator::open(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    logger_.debug(fmt::format("open window {}", rawValue(windowCase)));
    if (windowCase != WindowCase::taskbar) return showFlyout(windowCase, requester);

    taskbar_->open();
    if (taskbar_->taskbarWindows().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the taskbar on");
    }
    return Result<void>::success();
}

void WindowCoordinator::close(WindowCase windowCase) {
    if (FlyoutSlot* slot = flyouts_.find(windowCase)) {
        closeFlyout(windowCase, *slot);
        return;
    }
    taskbar_->close();
}

void WindowCoordinator::closeFlyout(WindowCase windowCase, FlyoutSlot& slot) {
    if (!slot.panel) return;
    if (windowCase == WindowCase::notifications) {
        closeNotifications(slot);
        return;
    }
    if (windowCase == WindowCase::start) {
        const Panel& panel = slot.panel->panel();
        logger_.debug(fmt::format("start window closing isVisible={} isKey={}", panel.isVisible(),
                                  panel.isKeyWindow()));
    }
    notifyWindowClosed(windowCase);
    slot.release();
    if (auto* prepared = factory_->preparedFlyouts())
        prepared->prepareLater(windowCase, kPrepareAfterCloseDelay);
    if (windowCase == WindowCase::taskbarAppWindows) {
        taskbarAppWindowsTargetBundleIdValue_.reset();
        taskbarAppWindowsTargetWindowIdsValue_.reset();
    }
}

// The page first plays its closing transition; the panel goes a moment later unless it is opened
// again meanwhile.
void WindowCoordinator::closeNotifications(FlyoutSlot& slot) {
    if (slot.isClosing()) return;
    if (auto webView = firstWebView(slot.panel->panel())) {
        bridge_->sendEvent("window.closeRequested", JSONValue::Object{{"window", "notifications"}}, *webView);
    }
    slot.pendingClose = runtime_.mainQueue().asyncAfter(kNotificationsCloseDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->finishClosingNotifications();
    });
}

void WindowCoordinator::finishClosingNotifications() {
    FlyoutSlot& slot = *flyouts_.find(WindowCase::notifications);
    if (!slot.panel) {
        slot.pendingClose.cancel();
        return;
    }
    notifyWindowClosed(WindowCase::notifications);
    slot.release();
}

WindowCoordinator::PanelRef WindowCoordinator::window(WindowCase windowCase,
                                                      const std::shared_ptr<WebView>& webView) const {
    if (const FlyoutSlot* slot = flyouts_.find(windowCase)) return slot->panel;
    if (webView) {
        std::shared_ptr<Panel> hostWindow;
        if (auto view = panels_.viewForWebView(webView)) hostWindow = (*view)->window();
        if (auto panel = taskbar_->taskbarPanelFor(hostWindow)) return panel;
    }
    return taskbar_->taskbarWindowUnderMouse();
}

void WindowCoordinator::updateTaskbarAutoHide() {
    taskbar_->updateTaskbarAutoHide();
}

std::set<std::uint32_t> WindowCoordinator::flyoutDisplayIds() const {
    std::vector<const PanelSlot*> shown;
    for (const auto& [kind, slot] : flyouts_) {
        if (kind != WindowCase::settings) shown.push_back(&slot);
    }
    for (const auto& [kind, menu] : contextMenus_->slots()) shown.push_back(&menu);

    std::set<std::uint32_t> displays;
    for (const PanelSlot* slot : shown) {
        if (!slot->isVisible()) continue;
        if (auto screen = slot->panel->panel().screen()) {
            if (auto display = displayId(*screen)) displays.insert(*display);
        }
    }
    return displays;
}

const TaskbarSettings& WindowCoordinator::taskbarSettings() const {
    return settingsStore_.payload().taskbar;
}

}  // namespace qvt
