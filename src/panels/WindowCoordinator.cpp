/*
 * Routes requests about windows to the object that owns the panel, and carries events back to the
 * pages. create() builds the pieces in a fixed order: the coordinator, the panel factory, the
 * taskbar panels, the menus, then the flyouts, which take the earlier ones. Callbacks between them
 * go through a weak pointer to the coordinator, so pieces can reach each other without owning each
 * other. Methods such as setFrame() first resolve a kind to a panel with window() and then act on
 * it, while a screen change arrives through the observer and ends in relayoutWindows().
 */
#include "panels/WindowCoordinator.h"

#include <fmt/format.h>

#include "foundation/bridge/BridgeEvent.h"
#include "panels/ScreenLookup.h"
#include "panels/ViewGeometry.h"

namespace qvt {

namespace {

// Seconds between two pointer moves sent to the page, about 33 ms, which caps them at roughly 30 a
// second.
constexpr double kPointerMoveInterval = 1.0 / 30.0;

}  // namespace

std::shared_ptr<WindowCoordinator> WindowCoordinator::create(Dependencies dependencies) {
    // Whatever is needed after the constructor call is taken out first, because the whole struct
    // is moved into it below. log and registry refer to objects outside the struct, so they stay
    // usable after the move.
    const bool preparesFlyouts = dependencies.preparesFlyouts;
    LogSink& log = dependencies.log;
    WebViewReady onWebViewReady = std::move(dependencies.onWebViewReady);
    WebViewReady onPreparedFlyoutWillShow = std::move(dependencies.onPreparedFlyoutWillShow);
    const WindowRegistry& registry = dependencies.registry;
    std::shared_ptr<WebViewHost> webViewHost = std::move(dependencies.webViewHost);
    std::string resourcePath = std::move(dependencies.resourcePath);
    std::shared_ptr<WindowCoordinator> coordinator(new WindowCoordinator(std::move(dependencies)));
    // Callbacks capture this and not the shared pointer: the coordinator owns the objects that
    // receive them, so a strong capture could form a cycle and keep it alive for good.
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
        .onWebViewReady = onWebViewReady,
    });
    coordinator->taskbar_ = std::make_unique<TaskbarPanels>(TaskbarPanels::Dependencies{
        .runtime = coordinator->runtime_,
        .panels = coordinator->panels_,
        .screens = coordinator->screens_,
        .settingsStore = coordinator->settingsStore_,
        .log = log,
        .makeTaskbarPanel = [weak]() -> Result<PanelRef> {
            // The caller expects a panel or an error, so a coordinator that has gone is reported
            // as an error here, where the event callbacks just do nothing.
            auto self = weak.lock();
            if (!self) return makeError(std::string(kWindowUnavailable), "The coordinator is gone");
            return self->factory_->makeWindow(WindowCase::taskbar, true);
        },
        .flyoutDisplayIds =
            [weak] {
                // flyoutDisplayIds() dereferences flyouts_ and contextMenus_, both still null at
                // this point, so the taskbar panels may ask only once create() has filled them.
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
                // find() is dereferenced without a check, here and in the next callback, so the
                // flyout presenter has to keep a slot for these kinds even while their popups are
                // closed. flyouts_ is assigned further down, and neither callback may run before
                // that.
                return self && self->flyouts_->find(WindowCase::tray)->isVisible();
            },
        .closeAppWindowsPopup =
            [weak] {
                auto self = weak.lock();
                if (self && self->flyouts_->find(WindowCase::taskbarAppWindows)->panel)
                    self->close(WindowCase::taskbarAppWindows);
            },
    });
    coordinator->flyouts_ = FlyoutPresenter::create({
        .bridge = coordinator->bridge_,
        .settingsStore = coordinator->settingsStore_,
        .runtime = coordinator->runtime_,
        .log = log,
        .screens = coordinator->screens_,
        .panels = coordinator->panels_,
        .factory = coordinator->factory_,
        .taskbar = *coordinator->taskbar_,
        .contextMenus = coordinator->contextMenus_,
        .notifyWindowClosed =
            [weak](WindowCase kind) {
                if (auto self = weak.lock()) self->notifyWindowClosed(kind);
            },
        .pushPermissionStatuses =
            [weak](WebView& webView) {
                if (auto self = weak.lock()) self->pushPermissionStatuses(webView);
            },
        .onWebViewReady = onWebViewReady,
        .onPreparedFlyoutWillShow = std::move(onPreparedFlyoutWillShow),
    });
    // Comes last, since a screen change runs relayoutWindows(), which uses both the taskbar panels
    // and the flyouts.
    coordinator->startObservingScreens();
    return coordinator;
}

// Stores the collaborators only. The factory, taskbar panels, menus and flyouts stay null until
// create() fills them, because their callbacks need a weak pointer, which works only once a shared
// pointer owns the object.
WindowCoordinator::WindowCoordinator(Dependencies d)
    : bridge_(std::move(d.bridge)),
      settingsStore_(d.settingsStore),
      logger_(d.log, "WindowCoordinator"),
      runtime_(d.runtime),
      screens_(d.screens),
      panels_(d.panels),
      permissionStatuses_(std::move(d.permissionStatuses)) {}

// The slots, the auto-hide and the screen observer let go of their monitors, observers, timer and
// pending work as members; panels are not ordered out.
WindowCoordinator::~WindowCoordinator() = default;

// Must run on an object already held by a shared pointer: inside the constructor weak_from_this()
// would be empty, and the observer would fire without doing anything.
void WindowCoordinator::startObservingScreens() {
    screenObserver_ =
        ScopedScreenObserver(screens_, screens_.addScreenParametersObserver([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->relayoutWindows();
        }));
}

// Wraps openPanel() so that a failure is logged in one place and still reaches the caller with its
// code and message.
Result<void> WindowCoordinator::open(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    logger_.debug(fmt::format("open window {}", rawValue(windowCase)));
    auto opened = openPanel(windowCase, requester);
    if (!opened) {
        logger_.error(
            fmt::format("window not opened kind={} error={}", rawValue(windowCase), opened.error().message));
    }
    return opened;
}

// The result can be dropped: open() has logged a failure, and bringToFront() does nothing when the
// kind has no panel. No requester is passed on, so for the taskbar the panel under the mouse is
// raised.
void WindowCoordinator::openInFront(WindowCase windowCase) {
    (void)open(windowCase);
    bringToFront(windowCase);
}

Result<void> WindowCoordinator::openPanel(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    if (windowCase != WindowCase::taskbar) return flyouts_->showFlyout(windowCase, requester);

    taskbar_->open();
    // Success is judged by the outcome: if the taskbar has no window at all after open(), the
    // request counts as failed.
    if (taskbar_->taskbarWindows().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the taskbar on");
    }
    return Result<void>::success();
}

void WindowCoordinator::close(WindowCase windowCase) {
    // The test is on the slot and not on its panel, so closing a flyout that is not open cannot
    // fall through and close the taskbar.
    if (flyouts_->find(windowCase)) {
        flyouts_->close(windowCase);
        return;
    }
    taskbar_->close();
}

std::shared_ptr<WebView> WindowCoordinator::openPanelWebView(WindowCase windowCase) const {
    // For the taskbar, window() would answer with whichever panel is under the mouse, so the kind
    // is turned away before asking.
    if (windowCase == WindowCase::taskbar) return nullptr;
    PanelRef panel = window(windowCase);
    return panel ? firstWebView(panel->panel()) : nullptr;
}

// A flyout kind is answered from its slot alone: the web view plays no part, and the result is
// null while the slot has no panel. For the taskbar the search goes from the web view to its view,
// to the window, to the taskbar panel with that window. A web view hosted elsewhere, such as a
// flyout's page, matches none, and the panel under the mouse is used.
WindowCoordinator::PanelRef WindowCoordinator::window(WindowCase windowCase,
                                                      const std::shared_ptr<WebView>& webView) const {
    if (const FlyoutSlot* slot = flyouts_->find(windowCase)) return slot->panel;
    if (webView) {
        std::shared_ptr<Panel> hostWindow;
        if (auto view = panels_.viewForWebView(webView)) hostWindow = (*view)->window();
        if (auto panel = taskbar_->taskbarPanelFor(hostWindow)) return panel;
    }
    return taskbar_->taskbarWindowUnderMouse();
}

bool WindowCoordinator::bringToFront(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    PanelRef panel = window(windowCase, requester);
    if (!panel) return false;
    bringPanelToFront(panel->panel());
    return true;
}

// Shared by bringToFront() and the restoring half of setMinimized(), so both treat panels that
// cannot become key alike.
void WindowCoordinator::bringPanelToFront(Panel& panel) {
    panels_.activateIgnoringOtherApps(true);
    if (panel.canBecomeKeyWindow())
        panel.makeKeyAndOrderFront();
    else
        panel.orderFrontRegardless();
}

WindowCoordinator::PanelStatus WindowCoordinator::status(WindowCase windowCase) const {
    PanelRef panel = window(windowCase);
    if (!panel) return {};
    return {true, panel->panel().isVisible(), panel->panel().isKeyWindow()};
}

// Finds the page by comparing addresses, taskbar panels first, where the map key already is the
// display. Other kinds go through window() and the panel's current screen; the taskbar is skipped
// there because window() would choose by mouse position. A match whose panel is on no screen ends
// the search with nothing.
std::optional<std::uint32_t> WindowCoordinator::displayIdOfWebView(const WebView& webView) const {
    for (const auto& [display, panel] : taskbar_->taskbarWindows()) {
        if (firstWebView(panel->panel()).get() == &webView) return display;
    }
    for (auto kind : kAllWindowCases) {
        if (kind == WindowCase::taskbar) continue;
        PanelRef panel = window(kind);
        if (!panel || firstWebView(panel->panel()).get() != &webView) continue;
        auto screen = panel->panel().screen();
        return screen ? screen->displayNumber() : std::nullopt;
    }
    return std::nullopt;
}

void WindowCoordinator::relayoutWindows() {
    // The guard keeps a screen change from building panels for a closed taskbar. An open one is
    // synced before the flyouts are placed, and the reveal follows both.
    if (taskbar_->isTaskbarOpen()) taskbar_->syncTaskbarWindows();
    flyouts_->relayout();
    taskbar_->revealAfterRelayout();
}

void WindowCoordinator::updateTaskbarAutoHide() {
    taskbar_->updateTaskbarAutoHide();
}

std::set<std::uint32_t> WindowCoordinator::flyoutDisplayIds() const {
    std::vector<const PanelSlot*> shown;
    for (const auto& [kind, slot] : flyouts_->slots()) {
        // With the settings window left out, having it open does not mark its display as one
        // showing a popup.
        if (kind != WindowCase::settings) shown.push_back(&slot);
    }
    for (const auto& [kind, menu] : contextMenus_->slots()) shown.push_back(&menu);

    // As a set, a flyout and a menu on the same display count once.
    std::set<std::uint32_t> displays;
    for (const PanelSlot* slot : shown) {
        // This has to be false for a slot without a panel, as the next line dereferences the panel
        // unchecked.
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

bool WindowCoordinator::setFrame(WindowCase windowCase, const Rect& frame,
                                 const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    // The frame is applied as given, without clamping to a screen, so keeping the panel in view is
    // up to the caller.
    panel->panel().setFrame(frame, true);
    return true;
}

bool WindowCoordinator::toggleMaximize(WindowCase windowCase, const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    panel->panel().zoom();
    return true;
}

bool WindowCoordinator::startWindowDrag(WindowCase windowCase, const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    auto event = panels_.currentEvent();
    // The drag continues from the event being handled, so a request that arrives outside one
    // cannot start it.
    if (!event) return false;
    return panel->panel().performWindowDrag(*event);
}

bool WindowCoordinator::setMinimized(WindowCase windowCase, bool minimized,
                                     const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    Panel& p = panel->panel();
    if (minimized) {
        p.miniaturize();
        return true;
    }
    p.deminiaturize();
    bringPanelToFront(p);
    return true;
}

// Events sent this way go through the bridge, in order with its answers to the same page; without
// one they take the bridge's own delivery script, so the page cannot tell them apart.
void WindowCoordinator::sendOwnEvent(WebView& webView, std::string type, JSONValue::Object payload) {
    if (bridge_) return bridge_->sendEvent(std::move(type), std::move(payload), webView);
    auto script = WebUIBridge::eventScript(BridgeEvent{std::move(type), std::move(payload)});
    // An event that cannot be encoded is logged and dropped; the caller gets no sign of it.
    if (!script) {
        logger_.error(fmt::format("event not encoded: {}", script.error().message));
        return;
    }
    webView.evaluateJavaScript(*script);
}

void WindowCoordinator::notifyWindowClosed(WindowCase windowCase) {
    for (const auto& webView : taskbar_->taskbarWebViews()) {
        sendOwnEvent(*webView, "window.close", {{"window", rawValue(windowCase)}});
    }
}

// Asks for the statuses afresh on each call and sends one event per pair, so two permissions make
// two events. Without a source nothing is sent.
void WindowCoordinator::pushPermissionStatuses(WebView& webView) {
    if (!permissionStatuses_) return;
    for (const auto& [permission, status] : permissionStatuses_()) {
        sendOwnEvent(webView, "permission.changed", {{"permission", permission}, {"status", status}});
    }
}

// Uses the bridge directly, without the script fallback of sendOwnEvent(), so nothing is sent when
// there is no bridge. Event types other than enter, move and exit are ignored.
void WindowCoordinator::sendTaskbarPointerEvent(const Event& event, const PanelRef& panel) {
    if (!taskbarSettings().nonActivating || !panel || !bridge_) return;
    auto webView = firstWebView(panel->panel());
    if (!webView) return;
    std::string phase;
    switch (event.type) {
        case EventType::mouseExited:
            // An exit carries no position and skips the rate limit, so it is sent even right after
            // a move.
            bridge_->sendEvent("taskbar.pointer", JSONValue::Object{{"phase", "exit"}}, *webView);
            return;
        case EventType::mouseEntered: phase = "enter"; break;
        case EventType::mouseMoved: {
            double now = runtime_.monotonicNow();
            // After a move sent at 10.000 s, one at 10.020 is dropped and one at 10.040 goes out.
            // Dropped moves are not kept for later, and the time is shared by the panels of all
            // displays. It starts at minus infinity, so the first move passes.
            if (now - taskbarNativePointerLastSentAt_ < kPointerMoveInterval) return;
            taskbarNativePointerLastSentAt_ = now;
            phase = "move";
            break;
        }
        default: return;
    }
    // The page measures from its top left; the window from its bottom left.
    Point location = event.locationInWindow;
    // With the web view's top edge at y 48 in the window, a pointer at y 10 becomes 48 - 10 = 38
    // from the page's top.
    if (auto view = panels_.viewForWebView(webView)) location = windowPointToWebView(location, **view);
    bridge_->sendEvent("taskbar.pointer",
                       JSONValue::Object{{"phase", phase}, {"x", location.x}, {"y", location.y}}, *webView);
}

}  // namespace qvt
