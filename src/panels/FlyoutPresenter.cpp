#include "panels/FlyoutPresenter.h"

#include <fmt/format.h>

#include <algorithm>

#include "panels/FlyoutGeometry.h"
#include "panels/PanelWebView.h"
#include "panels/QuickSettingsPlaceholderView.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"
#include "panels/ViewGeometry.h"

namespace qvt {

namespace {

constexpr double kNotificationsCloseDelay = 0.32;
// A flyout made ahead comes a moment after its predecessor closed, so it does not slow the close.
constexpr double kPrepareAfterCloseDelay = 0.3;
constexpr double kPrepareAfterOpenDelay = 1.0;
constexpr Size kFallbackSize{800, 600};
// The overflow popup keeps this much room free below the top of its screen.
constexpr double kOverflowTopMargin = 8;

// Left, right and other mouse down.
constexpr EventMask kOutsideClickMask = eventMask(EventType::leftMouseDown) |
                                        eventMask(EventType::rightMouseDown) |
                                        eventMask(EventType::otherMouseDown);
constexpr double kHoverCheckInterval = 1.0 / 30.0;
constexpr double kHoverCloseDelay = 0.18;
constexpr double kHoverMargin = 8;

Rect grown(const Rect& r, double by) {
    return {{r.minX() - by, r.minY() - by}, {r.width() + 2 * by, r.height() + 2 * by}};
}

std::string pointText(Point p) {
    return fmt::format("({}, {})", p.x, p.y);
}

std::string rectText(const Rect& r) {
    return fmt::format("({}, {}, {}, {})", r.minX(), r.minY(), r.width(), r.height());
}

// The calendar and notifications close on any outside click; the others leave clicks on the
// button that opened them to the button.
bool testsButtonAnchor(WindowCase windowCase) {
    return windowCase != WindowCase::calendar && windowCase != WindowCase::notifications;
}

}  // namespace

std::shared_ptr<FlyoutPresenter> FlyoutPresenter::create(Dependencies dependencies) {
    return std::shared_ptr<FlyoutPresenter>(new FlyoutPresenter(std::move(dependencies)));
}

FlyoutPresenter::FlyoutPresenter(Dependencies d)
    : bridge_(std::move(d.bridge)),
      settingsStore_(d.settingsStore),
      logger_(d.log, "WindowCoordinator"),
      runtime_(d.runtime),
      screens_(d.screens),
      panels_(d.panels),
      factory_(std::move(d.factory)),
      taskbar_(&d.taskbar),
      contextMenus_(std::move(d.contextMenus)),
      notifyWindowClosed_(std::move(d.notifyWindowClosed)),
      pushPermissionStatuses_(std::move(d.pushPermissionStatuses)),
      onWebViewReady_(std::move(d.onWebViewReady)),
      onPreparedFlyoutWillShow_(std::move(d.onPreparedFlyoutWillShow)) {}

void FlyoutPresenter::close(WindowCase windowCase) {
    if (FlyoutSlot* slot = flyouts_.find(windowCase)) closeFlyout(windowCase, *slot);
}

const TaskbarSettings& FlyoutPresenter::taskbarSettings() const {
    return settingsStore_.payload().taskbar;
}

void FlyoutPresenter::relayout() {
    for (const auto& [kind, slot] : flyouts_) {
        if (slot.panel) placeFlyout(kind, slot, nullptr, Placing::onRelayout);
    }
}

Result<void> FlyoutPresenter::showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    if (screens_.screens().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the panel on");
    }
    FlyoutSlot& slot = *flyouts_.find(windowCase);
    // Opening again interrupts a close that is still playing out.
    if (windowCase == WindowCase::notifications) slot.pendingClose.cancel();
    const bool isNew = !slot.panel;
    // A panel made ahead comes with its page loaded: the flyout shows it at once, ready.
    std::optional<PreparedFlyouts::Made> prepared;
    if (isNew && factory_->preparedFlyouts()) prepared = factory_->preparedFlyouts()->take(windowCase);
    if (prepared) {
        slot.panel = prepared->panel;
        slot.isReady = true;
        // The page's script runs before the panel's first frame, which then shows what it was told.
        if (onPreparedFlyoutWillShow_) onPreparedFlyoutWillShow_(windowCase, prepared->webView);
    } else if (isNew) {
        // Start and quick settings show their placeholder at once and get their page a turn later.
        bool withWebView = windowCase != WindowCase::start && windowCase != WindowCase::quickSettings;
        auto made = factory_->makeWindow(windowCase, withWebView);
        if (!made) return made.error();
        slot.panel = *made;
        if (windowCase == WindowCase::quickSettings) slot.isReady = false;
    } else if (windowCase == WindowCase::start) {
        logger_.debug("start window already exists, bringing to front");
    }
    if (auto* preparing = factory_->preparedFlyouts()) preparing->holdOff(kPrepareAfterOpenDelay);
    PanelRef panel = slot.panel;
    placeFlyout(windowCase, slot, requester, Placing::onShow);
    if (isNew && windowCase == WindowCase::start) {
        const Rect f = panel->panel().frame();
        logger_.debug(fmt::format("start window created frame=({}, {}, {}, {})", f.minX(), f.minY(),
                                  f.width(), f.height()));
    }
    armAfterShow(windowCase, slot, isNew);
    // Its owner hears of the page when the panel it belongs to opens.
    if (prepared && onWebViewReady_) onWebViewReady_(windowCase, prepared->webView);
    return Result<void>::success();
}

// What each flyout arms once it stands at its frame, and how it comes to the front.
void FlyoutPresenter::armAfterShow(WindowCase windowCase, FlyoutSlot& slot, bool isNew) {
    constexpr double kPopupMonitorDelay = 0.05;
    constexpr double kStartMonitorDelay = 0.45;
    constexpr double kStartGracePeriod = 0.9;
    constexpr double kQuickSettingsGracePeriod = 0.35;
    PanelRef panel = slot.panel;
    const double now = runtime_.monotonicNow();
    switch (windowCase) {
        case WindowCase::taskbarAppWindows:
            installOutsideClickMonitorsLater(windowCase, kPopupMonitorDelay);
            bringForward(windowCase, panel);
            contextMenus_->keepTaskbarContextMenuInFront();
            watchTaskbarAppWindowsHover(slot);
            evaluateTaskbarAppWindowsHover(false);
            return;
        case WindowCase::taskbarOverflow:
            installOutsideClickMonitorsLater(windowCase, kPopupMonitorDelay);
            break;
        case WindowCase::start:
            slot.ignoreOutsideClicksUntil = now + kStartGracePeriod;
            installOutsideClickMonitorsLater(windowCase, kStartMonitorDelay);
            break;
        case WindowCase::search: installOutsideClickMonitorsLater(windowCase, std::nullopt); break;
        case WindowCase::calendar: installOutsideClickMonitors(windowCase); break;
        case WindowCase::quickSettings:
            observeResignKey(windowCase, slot);
            slot.ignoreOutsideClicksUntil = now + kQuickSettingsGracePeriod;
            if (slot.isReady) installOutsideClickMonitors(windowCase);
            break;
        case WindowCase::language:
            observeResignKey(windowCase, slot);
            installOutsideClickMonitors(windowCase);
            break;
        case WindowCase::tray: observeResignKey(windowCase, slot); break;
        case WindowCase::notifications:
            observeResignKey(windowCase, slot);
            installOutsideClickMonitors(windowCase);
            break;
        default: break;
    }
    bringForward(windowCase, panel);
    if (isNew && (windowCase == WindowCase::start || windowCase == WindowCase::quickSettings)) {
        attachWebViewNextTurn(windowCase, panel);
    }
}

void FlyoutPresenter::attachWebViewNextTurn(WindowCase windowCase, const PanelRef& panel) {
    runtime_.mainQueue().async(
        [weak = weak_from_this(), windowCase, shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)] {
            auto self = weak.lock();
            auto target = shown.lock();
            if (self && target) self->attachWebView(windowCase, target);
        });
}

// The page goes on top of the placeholder, hidden until it has loaded.
void FlyoutPresenter::attachWebView(WindowCase windowCase, const PanelRef& panel) {
    auto content = panel->panel().contentView();
    if (!content || firstWebView(panel->panel())) return;
    if (windowCase == WindowCase::quickSettings) {
        if (auto overlay = QuickSettingsPlaceholderView::overlayView(*content)) overlay->setHidden(false);
    }
    auto made = factory_->makeWebViewFor(
        windowCase, content->bounds(),
        [weak = weak_from_this(), windowCase,
         shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)](const std::shared_ptr<WebView>& loaded) {
            if (auto self = weak.lock()) self->attachedWebViewDidLoad(windowCase, shown, loaded);
        });
    if (!made) {
        logger_.error(
            fmt::format("web view for {} not made: {}", rawValue(windowCase), made.error().message));
        return;
    }
    (*made)->setHidden(true);
    content->addSubview(*made);
}

void FlyoutPresenter::attachedWebViewDidLoad(WindowCase windowCase,
                                             const std::weak_ptr<TaskbarEventForwardingPanel>& shown,
                                             const std::shared_ptr<WebView>& webView) {
    pushPermissionStatuses_(*webView);
    if (onWebViewReady_) onWebViewReady_(windowCase, webView);
    if (auto view = panels_.viewForWebView(webView)) (*view)->setHidden(false);
    auto panel = shown.lock();
    // A page that finishes loading for a panel closed meanwhile changes nothing of a newer one.
    if (!panel || flyouts_.find(windowCase)->panel != panel) return;
    giveKeyboardToWebView(panel->panel());
    if (windowCase == WindowCase::quickSettings) revealQuickSettings(panel);
}

// The page takes the keyboard with its panel, so typing reaches it without a click into it first.
void FlyoutPresenter::giveKeyboardToWebView(Panel& panel) {
    if (!panel.canBecomeKeyWindow()) return;
    auto webView = firstWebView(panel);
    if (!webView) return;
    if (auto view = panels_.viewForWebView(webView)) panel.makeFirstResponder(*view);
}

void FlyoutPresenter::revealQuickSettings(const PanelRef& panel) {
    constexpr double kGracePeriod = 0.35;
    constexpr double kOverlayDelay = 0.08;
    FlyoutSlot& slot = *flyouts_.find(WindowCase::quickSettings);
    slot.isReady = true;
    slot.ignoreOutsideClicksUntil = runtime_.monotonicNow() + kGracePeriod;
    bringForward(WindowCase::quickSettings, panel);
    runtime_.mainQueue().asyncAfter(
        kOverlayDelay, [weak = weak_from_this(), shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)] {
            auto self = weak.lock();
            auto target = shown.lock();
            if (!self || !target) return;
            if (auto content = target->panel().contentView()) {
                if (auto overlay = QuickSettingsPlaceholderView::overlayView(*content))
                    overlay->setHidden(true);
            }
            if (self->flyouts_.find(WindowCase::quickSettings)->panel == target)
                self->installOutsideClickMonitors(WindowCase::quickSettings);
        });
}

void FlyoutPresenter::bringForward(WindowCase windowCase, const PanelRef& panel) {
    if (windowCase != WindowCase::taskbarAppWindows && windowCase != WindowCase::notifications) {
        panels_.activateIgnoringOtherApps(true);
    }
    if (panel->panel().canBecomeKeyWindow()) {
        panel->panel().makeKeyAndOrderFront();
        giveKeyboardToWebView(panel->panel());
    } else {
        panel->panel().orderFrontRegardless();
    }
}

void FlyoutPresenter::placeFlyout(WindowCase windowCase, const FlyoutSlot& slot,
                                  const std::shared_ptr<WebView>& requester, Placing placing) {
    const PanelRef& panel = slot.panel;
    const Size size = factory_->specSize(windowCase);
    switch (windowCase) {
        case WindowCase::taskbar: return;
        case WindowCase::taskbarAppWindows: placeTaskbarAppWindows(slot); return;
        case WindowCase::taskbarOverflow:
            placeTaskbarOverflow(slot);
            if (placing == Placing::onShow) applyTaskbarOverflowHeight(panel);
            return;
        case WindowCase::start: placeOnScreen(panel, startScreen(), startFlyoutFrame, size); return;
        case WindowCase::search: placeOnScreen(panel, flyoutScreen(panel), searchFlyoutFrame, size); return;
        case WindowCase::calendar:
        case WindowCase::quickSettings:
            placeOnScreen(panel, flyoutScreen(panel), cornerFlyoutFrame, size);
            return;
        case WindowCase::notifications:
            placeOnScreen(panel, flyoutScreen(panel), notificationsFlyoutFrame, size);
            return;
        case WindowCase::language:
        case WindowCase::tray: placeAnchoredPopup(slot, windowCase); return;
        case WindowCase::securityDialog: placeSecurityDialog(panel); return;
        case WindowCase::settings:
            if (placing == Placing::onRelayout)
                keepSettingsOnScreen(panel);
            else
                placeSettingsNear(panel, requester);
            return;
    }
}

// Without a screen the panel keeps its frame.
void FlyoutPresenter::placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                                    Rect (*frameFor)(const Rect& screen, double reserved, Size size),
                                    Size size) {
    if (!screen) return;
    panel->panel().setFrame(frameFor(screen->frame, taskbar_->taskbarReservedHeight(*screen), size), true);
}

void FlyoutPresenter::placeTaskbarAppWindows(const FlyoutSlot& slot) {
    auto screen = appWindowsScreen();
    if (!screen) return;
    slot.panel->panel().setFrame(taskbarPopupFrame(screen->frame, taskbar_->taskbarReservedHeight(*screen),
                                                   factory_->specSize(WindowCase::taskbarAppWindows),
                                                   slot.anchorFrame, panels_.mouseLocation().x),
                                 true);
}

void FlyoutPresenter::placeTaskbarOverflow(const FlyoutSlot& slot) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    double reserved = taskbar_->taskbarReservedHeight(*screen);
    Rect frame = taskbarPopupFrame(screen->frame, reserved, factory_->specSize(WindowCase::taskbarOverflow),
                                   slot.anchorFrame, panels_.mouseLocation().x);
    if (auto height = taskbar_->taskbarOverflowHeightOn(*screen)) {
        frame.origin.y = screen->frame.minY() + reserved;
        frame.size.height = *height;
    }
    slot.panel->panel().setFrame(frame, true);
}

// The overflow popup stays invisible until its page has reported the height it needs.
void FlyoutPresenter::applyTaskbarOverflowHeight(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = flyoutScreen(panel);
    auto height = screen ? taskbar_->taskbarOverflowHeightOn(*screen) : std::nullopt;
    if (!height) {
        p.setAlphaValue(0);
        return;
    }
    Rect current = p.frame();
    double x = clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
    p.setFrame(
        {{x, screen->frame.minY() + taskbar_->taskbarReservedHeight(*screen)}, {current.width(), *height}},
        true);
    p.setAlphaValue(1);
}

void FlyoutPresenter::placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    slot.panel->panel().setFrame(anchoredPopupFrame(screen->frame, taskbar_->taskbarReservedHeight(*screen),
                                                    factory_->specSize(windowCase), slot.anchorFrame),
                                 true);
}

void FlyoutPresenter::placeSecurityDialog(const PanelRef& panel) {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(
        centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::securityDialog)), true);
}

void FlyoutPresenter::placeSettings(const PanelRef& panel, const std::optional<Screen>& preferred) {
    auto screen = preferred ? preferred : flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::settings)),
                            true);
}

// The settings window opens on the screen of the page that asked for it, when that page is in a window.
void FlyoutPresenter::placeSettingsNear(const PanelRef& panel, const std::shared_ptr<WebView>& requester) {
    std::optional<Screen> screen;
    if (requester) {
        if (auto view = panels_.viewForWebView(requester)) {
            if (auto window = (*view)->window()) screen = window->screen();
        }
    }
    placeSettings(panel, screen);
}

// The settings window is an ordinary, resizable window the user may have moved and sized; a change
// of settings or screens leaves it where it is, unless its screen went away (it is centred again)
// or it no longer fits on the screen it is on (it is moved back onto it).
void FlyoutPresenter::keepSettingsOnScreen(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = p.screen();
    if (!screen) {
        placeSettings(panel, std::nullopt);
        return;
    }
    const Rect frame = p.frame();
    Rect kept = clampedIntoScreen(screen->frame, frame.origin, frame.size);
    if (kept != frame) p.setFrame(kept, true);
}

void FlyoutPresenter::closeFlyout(WindowCase windowCase, FlyoutSlot& slot) {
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
    notifyWindowClosed_(windowCase);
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
void FlyoutPresenter::closeNotifications(FlyoutSlot& slot) {
    if (slot.isClosing()) return;
    if (auto webView = firstWebView(slot.panel->panel())) {
        bridge_->sendEvent("window.closeRequested", JSONValue::Object{{"window", "notifications"}}, *webView);
    }
    slot.pendingClose = runtime_.mainQueue().asyncAfter(kNotificationsCloseDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->finishClosingNotifications();
    });
}

void FlyoutPresenter::finishClosingNotifications() {
    FlyoutSlot& slot = *flyouts_.find(WindowCase::notifications);
    if (!slot.panel) {
        slot.pendingClose.cancel();
        return;
    }
    notifyWindowClosed_(WindowCase::notifications);
    slot.release();
}

std::optional<Screen> FlyoutPresenter::screenOfPanel(const PanelRef& panel) const {
    if (!panel) return std::nullopt;
    return panel->panel().screen();
}

std::optional<Screen> FlyoutPresenter::startScreen() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    if (auto key = panels_.keyWindow()) {
        for (const auto& [display, panel] : taskbar_->taskbarWindows()) {
            if (panel->platformPanel() == key) {
                if (auto screen = key->screen()) return screen;
            }
        }
    }
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> FlyoutPresenter::appWindowsScreen() const {
    auto screens = screens_.screens();
    const FlyoutSlot& popup = *flyouts_.find(WindowCase::taskbarAppWindows);
    if (popup.buttonAnchorFrame) {
        if (auto screen = screenContainingPoint(screens, popup.buttonAnchorFrame->center())) return screen;
    }
    if (auto screen = screenContainingPoint(screens, panels_.mouseLocation())) return screen;
    if (auto screen = screenOfPanel(popup.panel)) return screen;
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> FlyoutPresenter::flyoutScreen(const PanelRef& panel) const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    if (auto key = panels_.keyWindow(); key && panel && panel->platformPanel() == key) {
        if (auto screen = key->screen()) return screen;
    }
    if (auto screen = taskbar_->firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::shared_ptr<Panel> FlyoutPresenter::hostPanel(const std::shared_ptr<WebView>& webView) const {
    if (!webView) return nullptr;
    auto view = panels_.viewForWebView(webView);
    return view ? (*view)->window() : nullptr;
}

std::optional<Rect> FlyoutPresenter::updateAnchor(WindowCase windowCase, const Rect& anchor,
                                                  std::optional<Size> size,
                                                  const std::shared_ptr<WebView>& webView) {
    // The taskbar's panels stand where their displays put them; framing one as a popup would move
    // the bar until the next relayout.
    FlyoutSlot* slot = flyouts_.find(windowCase);
    if (!slot || !slot->panel || !webView) return std::nullopt;
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    if (!caller) return std::nullopt;

    const Rect button = webViewRectToScreen(anchor, **view, *caller);
    Size wanted = size ? *size : factory_->specSize(windowCase);
    if (!(wanted.width > 0) || !(wanted.height > 0)) wanted = kFallbackSize;
    std::optional<Screen> callerScreen = caller->screen();
    std::optional<Screen> screen = callerScreen ? callerScreen : slot->panel->panel().screen();
    if (!screen) screen = mainOrFirstScreen(screens_);
    const Rect bounds = screen ? screen->frame : Rect{{0, 0}, wanted};
    const auto& settings = taskbarSettings();
    const double reserved = callerScreen ? taskbar_->taskbarReservedHeight(*callerScreen)
                                         : qvt::taskbarReservedHeight(settings.theme, settings.size);

    const Point origin{button.midX() - wanted.width / 2, std::max(button.maxY(), bounds.minY() + reserved)};
    const Rect frame = clampedIntoScreen(bounds, origin, wanted);
    slot->panel->panel().setFrame(frame, true);

    switch (windowCase) {
        case WindowCase::start:
            slot->buttonAnchorFrame = button;
            logger_.debug(
                fmt::format("start anchor updated anchor={} frame={}", rectText(button), rectText(frame)));
            break;
        case WindowCase::search:
        case WindowCase::quickSettings: slot->buttonAnchorFrame = button; break;
        case WindowCase::tray: slot->anchorFrame = frame; break;
        case WindowCase::taskbarAppWindows:
            slot->anchorFrame = frame;
            slot->buttonAnchorFrame = button;
            slot->pendingClose.cancel();
            evaluateTaskbarAppWindowsHover(false);
            break;
        case WindowCase::taskbarOverflow:
        case WindowCase::language:
            slot->anchorFrame = frame;
            slot->buttonAnchorFrame = button;
            break;
        default: break;
    }
    return frame;
}

double FlyoutPresenter::setTaskbarOverflowHeight(const std::shared_ptr<WebView>& webView, double height) {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return 0;

    double reserved = taskbar_->taskbarReservedHeight(*screen);
    const double band = reserved > 0 ? reserved : taskbarHeight(taskbarSettings().size);
    const double largest = std::max(screen->frame.height() - band - kOverflowTopMargin, 0.0);
    const double used = std::min(std::max(height, 0.0), largest);

    if (used > 0) {
        taskbar_->keepTaskbarOverflowHeight(*display, used);
        // Only the overflow popup takes the height, and only on the display it was meant for: a
        // report from the taskbar's own page must not resize the taskbar.
        FlyoutSlot& overflow = *flyouts_.find(WindowCase::taskbarOverflow);
        auto popupScreen = overflow.panel ? overflow.panel->panel().screen() : std::nullopt;
        if (popupScreen && displayId(*popupScreen) == display) {
            Panel& popup = overflow.panel->panel();
            const Rect current = popup.frame();
            const double x =
                clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
            const Rect frame{{x, screen->frame.minY() + reserved}, {current.width(), used}};
            popup.setFrame(frame, true);
            overflow.anchorFrame = frame;
            if (popup.alphaValue() < 1) popup.setAlphaValue(1);
        }
    } else {
        taskbar_->keepTaskbarOverflowHeight(*display, 0);
    }
    // A closed taskbar stays closed; syncing it would build its panels again.
    if (taskbar_->isTaskbarOpen()) taskbar_->syncTaskbarWindows();
    return used;
}

void FlyoutPresenter::updateCenterOverflowIds(std::vector<std::string> ids,
                                              const std::shared_ptr<WebView>& webView) {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return;
    taskbar_->keepCenterOverflowIds(*display, ids);

    const FlyoutSlot& overflow = *flyouts_.find(WindowCase::taskbarOverflow);
    if (!overflow.isVisible() || !bridge_) return;
    auto popupScreen = overflow.panel->panel().screen();
    if (!popupScreen || displayId(*popupScreen) != display) return;
    auto popupView = firstWebView(overflow.panel->panel());
    if (!popupView) return;
    JSONValue::Array list;
    for (auto& id : ids) list.emplace_back(std::move(id));
    bridge_->sendEvent("taskbar.centerOverflowChanged", JSONValue::Object{{"ids", std::move(list)}},
                       *popupView);
}

std::vector<std::string> FlyoutPresenter::centerOverflowIds(const std::shared_ptr<WebView>& webView) const {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return {};
    return taskbar_->centerOverflowIdsOn(*display);
}

void FlyoutPresenter::setTaskbarAppWindowsTarget(std::optional<std::string> bundleId,
                                                 std::optional<std::vector<std::int64_t>> windowIds) {
    taskbarAppWindowsTargetBundleIdValue_ = std::move(bundleId);
    taskbarAppWindowsTargetWindowIdsValue_.reset();
    if (!windowIds) return;
    std::erase_if(*windowIds, [](std::int64_t id) { return id <= 0; });
    if (!windowIds->empty()) taskbarAppWindowsTargetWindowIdsValue_ = std::move(windowIds);
}

void FlyoutPresenter::installOutsideClickMonitors(WindowCase windowCase) {
    FlyoutSlot& slot = *flyouts_.find(windowCase);
    slot.monitors.clear();
    auto weak = weak_from_this();
    slot.monitors.emplace_back(
        panels_, panels_.addLocalMonitor(kOutsideClickMask, [weak, windowCase](const Event& event) {
            if (auto self = weak.lock()) self->outsideClickInOwnWindow(windowCase, event);
            return std::optional<Event>(event);
        }));
    slot.monitors.emplace_back(panels_,
                               panels_.addGlobalMonitor(kOutsideClickMask, [weak, windowCase](const Event&) {
                                   if (auto self = weak.lock()) self->outsideClickElsewhere(windowCase);
                               }));
}

// A flyout that closed, or was closed and opened again, before the delay ran out gets no monitors
// from the earlier opening.
void FlyoutPresenter::installOutsideClickMonitorsLater(WindowCase windowCase, std::optional<double> delay) {
    std::weak_ptr<TaskbarEventForwardingPanel> shown = flyouts_.find(windowCase)->panel;
    Task install = [weak = weak_from_this(), windowCase, shown] {
        auto self = weak.lock();
        if (!self) return;
        auto panel = shown.lock();
        if (panel && self->flyouts_.find(windowCase)->panel == panel)
            self->installOutsideClickMonitors(windowCase);
    };
    if (delay)
        runtime_.mainQueue().asyncAfter(*delay, std::move(install));
    else
        runtime_.mainQueue().async(std::move(install));
}

bool FlyoutPresenter::isDismissalArmed(WindowCase windowCase, const FlyoutSlot& slot) const {
    if (!slot.isVisible() || !slot.isReady) return false;
    if (runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return false;
    if (testsButtonAnchor(windowCase) && slot.buttonAnchorFrame &&
        slot.buttonAnchorFrame->contains(panels_.mouseLocation())) {
        return false;
    }
    return true;
}

// A click into one of this application's windows: it still reaches its target.
void FlyoutPresenter::outsideClickInOwnWindow(WindowCase windowCase, const Event& event) {
    const FlyoutSlot& slot = *flyouts_.find(windowCase);
    if (!isDismissalArmed(windowCase, slot)) return;
    const Panel& panel = slot.panel->panel();
    auto clickedWindow = event.window.lock();
    if (windowCase == WindowCase::notifications) {
        Point click = panels_.mouseLocation();
        if (clickedWindow) {
            click = {clickedWindow->frame().minX() + event.locationInWindow.x,
                     clickedWindow->frame().minY() + event.locationInWindow.y};
        }
        if (!panel.frame().contains(click)) close(windowCase);
        return;
    }
    if (clickedWindow == slot.panel->platformPanel()) return;
    if (windowCase == WindowCase::quickSettings && panel.frame().contains(panels_.mouseLocation())) return;
    if (windowCase == WindowCase::start) logger_.debug("start window close by local click");
    close(windowCase);
}

// A click in another application: the flyout closes once the event has been handled.
void FlyoutPresenter::outsideClickElsewhere(WindowCase windowCase) {
    const FlyoutSlot& slot = *flyouts_.find(windowCase);
    if (!isDismissalArmed(windowCase, slot)) return;
    const Point mouse = panels_.mouseLocation();
    const Rect frame = slot.panel->panel().frame();
    if (frame.contains(mouse)) return;
    if (windowCase == WindowCase::start) {
        logger_.debug(fmt::format("start window close by global click location={} windowFrame={}",
                                  pointText(mouse), rectText(frame)));
    }
    runtime_.mainQueue().async([weak = weak_from_this(), windowCase] {
        if (auto self = weak.lock()) self->close(windowCase);
    });
}

void FlyoutPresenter::observeResignKey(WindowCase windowCase, FlyoutSlot& slot) {
    slot.resignKeyObserver.reset();
    slot.resignKeyObserver = ScopedPanelObserver(
        panels_,
        panels_.addResignKeyObserver(slot.panel->platformPanel(), [weak = weak_from_this(), windowCase] {
            if (auto self = weak.lock()) self->flyoutResignedKey(windowCase);
        }));
}

void FlyoutPresenter::flyoutResignedKey(WindowCase windowCase) {
    const FlyoutSlot& slot = *flyouts_.find(windowCase);
    if (windowCase == WindowCase::quickSettings) {
        if (!slot.isReady || runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return;
        // Quick settings stays while the user works in the taskbar that opened it.
        if (panels_.isActive() && taskbar_->isTaskbarPanel(panels_.keyWindow())) return;
    }
    close(windowCase);
}

void FlyoutPresenter::watchTaskbarAppWindowsHover(FlyoutSlot& slot) {
    slot.hoverMonitors.clear();
    const EventMask moved = eventMask(EventType::mouseMoved);
    auto weak = weak_from_this();
    slot.hoverMonitors.emplace_back(panels_, panels_.addGlobalMonitor(moved, [weak](const Event&) {
        if (auto self = weak.lock()) self->evaluateTaskbarAppWindowsHover(true);
    }));
    // Movement over this application's own windows (the popup, the taskbar) comes to it and not to
    // the global monitor; it counts just the same, or a pointer that came back in would go unseen.
    slot.hoverMonitors.emplace_back(panels_, panels_.addLocalMonitor(moved, [weak](const Event& event) {
        if (auto self = weak.lock()) self->evaluateTaskbarAppWindowsHover(true);
        return std::optional<Event>(event);
    }));
}

// Checks made at once (on showing, after an anchor) are never skipped; only the monitors' checks
// are throttled and stamp the time. A move that comes too soon is not dropped but looked at when the
// interval ends, or a pointer that left with one quick move would keep the popup until it moved again.
void FlyoutPresenter::evaluateTaskbarAppWindowsHover(bool throttled) {
    FlyoutSlot& slot = *flyouts_.find(WindowCase::taskbarAppWindows);
    if (throttled) {
        const double now = runtime_.monotonicNow();
        const double sinceLast = now - slot.hoverLastEvaluatedAt;
        if (sinceLast < kHoverCheckInterval) {
            if (!slot.pendingHoverCheck.isPending()) {
                // The deferred check stamps the time itself and is not throttled again: measured
                // against a clock that rounds, it could find itself a hair too soon forever.
                slot.pendingHoverCheck =
                    runtime_.mainQueue().asyncAfter(kHoverCheckInterval - sinceLast, [weak = weak_from_this()] {
                        auto self = weak.lock();
                        if (!self) return;
                        self->flyouts_.find(WindowCase::taskbarAppWindows)->hoverLastEvaluatedAt =
                            self->runtime_.monotonicNow();
                        self->evaluateTaskbarAppWindowsHover(false);
                    });
            }
            return;
        }
        slot.hoverLastEvaluatedAt = now;
        slot.pendingHoverCheck.cancel();
    }
    if (!slot.isVisible() || !slot.buttonAnchorFrame) return;
    const Point mouse = panels_.mouseLocation();
    const bool inside = grown(*slot.buttonAnchorFrame, kHoverMargin).contains(mouse) ||
                        grown(slot.panel->panel().frame(), kHoverMargin).contains(mouse);
    if (inside) {
        slot.pendingClose.cancel();
        return;
    }
    if (slot.pendingClose.isPending()) return;
    slot.pendingClose = runtime_.mainQueue().asyncAfter(kHoverCloseDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->close(WindowCase::taskbarAppWindows);
    });
}

}  // namespace qvt
