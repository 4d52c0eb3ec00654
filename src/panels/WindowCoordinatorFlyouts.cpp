// Showing and placing the flyout panels, and re-placing everything after a settings or screen change.
#include <fmt/format.h>

#include "panels/FlyoutGeometry.h"
#include "panels/QuickSettingsPlaceholderView.h"
#include "panels/ScreenLookup.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

// Re-places whatever is open without showing or arming anything. Slots without a panel are
// skipped, and the null requester does no harm because settings ignores it on a relayout.
void WindowCoordinator::relayoutWindows() {
    if (taskbar_->isTaskbarOpen()) taskbar_->syncTaskbarWindows();
    for (const auto& [kind, slot] : flyouts_) {
        if (slot.panel) placeFlyout(kind, slot, nullptr, Placing::onRelayout);
    }
    taskbar_->revealAfterRelayout();
}

// Opens a flyout or brings an open one back to the front. The steps are the same for both: get a
// panel into the slot, give it its frame, then arm it. With no screens it fails before the slot is
// touched.
Result<void> WindowCoordinator::showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    if (screens_.screens().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the panel on");
    }
    FlyoutSlot& slot = *flyouts_.find(windowCase);
    // Opening again interrupts a close that is still playing out.
    if (windowCase == WindowCase::notifications) slot.pendingClose.cancel();
    // Read before the slot is filled below; afterwards a new panel could not be told from a reused
    // one, and the page would not be attached for new panels only.
    const bool isNew = !slot.panel;
    // A panel made ahead comes with its page loaded: the flyout shows it at once, ready.
    std::optional<PreparedFlyouts::Made> prepared;
    // Only a flyout without a panel takes a prepared one, so opening again does not use up the
    // stock.
    if (isNew && factory_->preparedFlyouts()) prepared = factory_->preparedFlyouts()->take(windowCase);
    if (prepared) {
        slot.panel = prepared->panel;
        slot.isReady = true;
    } else if (isNew) {
        // Start and quick settings show their placeholder at once and get their page a turn later.
        bool withWebView = windowCase != WindowCase::start && windowCase != WindowCase::quickSettings;
        // The slot is filled only on success. After an error it still has no panel, and the next
        // call tries to make one again.
        auto made = factory_->makeWindow(windowCase, withWebView);
        if (!made) return made.error();
        slot.panel = *made;
        // Until revealQuickSettings sets this back to true, isDismissalArmed and flyoutResignedKey
        // refuse to close the flyout, so the placeholder survives clicks and focus changes while
        // the page loads.
        if (windowCase == WindowCase::quickSettings) slot.isReady = false;
    } else if (windowCase == WindowCase::start) {
        logger_.debug("start window already exists, bringing to front");
    }
    // A counted reference of its own keeps the panel alive to the end of the call, even if the
    // slot lets go of it on the way.
    PanelRef panel = slot.panel;
    // Placing comes before arming because the hover check made while arming the app-window popup
    // compares the pointer with the panel's frame.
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
void WindowCoordinator::armAfterShow(WindowCase windowCase, FlyoutSlot& slot, bool isNew) {
    // For start the two times overlap: a click at 0.3 s meets no monitor yet, one at 0.6 s reaches
    // the monitors but falls in the grace period, and one at 1.0 s can close the window.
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
            // Bringing the popup forward may cover an open context menu, so the menu is raised
            // again right after it.
            contextMenus_->keepTaskbarContextMenuInFront();
            watchTaskbarAppWindowsHover(slot);
            // The pointer may already have left the button when the popup appears, and no movement
            // would then report it. This unthrottled check starts the closing delay in that case.
            evaluateTaskbarAppWindowsHover(false);
            // Returns instead of breaking, because the popup has been brought forward already; a
            // second time would put it over the context menu again.
            return;
        case WindowCase::taskbarOverflow:
            installOutsideClickMonitorsLater(windowCase, kPopupMonitorDelay);
            break;
        case WindowCase::start:
            slot.ignoreOutsideClicksUntil = now + kStartGracePeriod;
            installOutsideClickMonitorsLater(windowCase, kStartMonitorDelay);
            break;
        // No delay here means the next turn of the main queue, not this call.
        case WindowCase::search: installOutsideClickMonitorsLater(windowCase, std::nullopt); break;
        case WindowCase::calendar: installOutsideClickMonitors(windowCase); break;
        case WindowCase::quickSettings:
            observeResignKey(windowCase, slot);
            slot.ignoreOutsideClicksUntil = now + kQuickSettingsGracePeriod;
            // Without its page, quick settings gets its click monitors later, from
            // revealQuickSettings.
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
    // A panel made ahead comes through here too, but attachWebView finds its page in place and
    // leaves it alone.
    if (isNew && (windowCase == WindowCase::start || windowCase == WindowCase::quickSettings)) {
        attachWebViewNextTurn(windowCase, panel);
    }
}

// Holds the panel only weakly: one closed before the next turn is not kept alive for the sake of
// its page, and no web view is made for it.
void WindowCoordinator::attachWebViewNextTurn(WindowCase windowCase, const PanelRef& panel) {
    runtime_.mainQueue().async(
        [weak = weak_from_this(), windowCase, shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)] {
            auto self = weak.lock();
            auto target = shown.lock();
            if (self && target) self->attachWebView(windowCase, target);
        });
}

// The page goes on top of the placeholder, hidden until it has loaded.
void WindowCoordinator::attachWebView(WindowCase windowCase, const PanelRef& panel) {
    auto content = panel->panel().contentView();
    // Guards against a second page in the same panel, as with a prepared panel or an attach that
    // has already happened.
    if (!content || firstWebView(panel->panel())) return;
    if (windowCase == WindowCase::quickSettings) {
        // The placeholder overlay must be showing now, since it is what the user sees until
        // revealQuickSettings hides it.
        if (auto overlay = QuickSettingsPlaceholderView::overlayView(*content)) overlay->setHidden(false);
    }
    // The callback carries the panel weakly, so a page still loading does not keep a closed panel
    // alive.
    auto made = factory_->makeWebViewFor(
        windowCase, content->bounds(),
        [weak = weak_from_this(), windowCase,
         shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)](const std::shared_ptr<WebView>& loaded) {
            if (auto self = weak.lock()) self->attachedWebViewDidLoad(windowCase, shown, loaded);
        });
    if (!made) {
        // A failure is only logged: the panel stays open with its placeholder, and quick settings
        // stays not ready.
        logger_.error(
            fmt::format("web view for {} not made: {}", rawValue(windowCase), made.error().message));
        return;
    }
    (*made)->setHidden(true);
    content->addSubview(*made);
}

// Runs once the attached page has loaded. The statuses, the ready callback and unhiding concern
// the page itself and happen in any case; keyboard and reveal concern the flyout and need the
// panel to be still the one in the slot.
void WindowCoordinator::attachedWebViewDidLoad(WindowCase windowCase,
                                               const std::weak_ptr<TaskbarEventForwardingPanel>& shown,
                                               const std::shared_ptr<WebView>& webView) {
    // Sent before the owner is told and the view is shown, so the page is already being told its
    // permissions when it appears.
    pushPermissionStatuses(*webView);
    if (onWebViewReady_) onWebViewReady_(windowCase, webView);
    if (auto view = panels_.viewForWebView(webView)) (*view)->setHidden(false);
    auto panel = shown.lock();
    // A page that finishes loading for a panel closed meanwhile changes nothing of a newer one.
    if (!panel || flyouts_.find(windowCase)->panel != panel) return;
    // When bringForward ran on opening, the panel had no page to take the keyboard, so it is
    // handed over here.
    giveKeyboardToWebView(panel->panel());
    if (windowCase == WindowCase::quickSettings) revealQuickSettings(panel);
}

// The page takes the keyboard with its panel, so typing reaches it without a click into it first.
void WindowCoordinator::giveKeyboardToWebView(Panel& panel) {
    // A panel that cannot become key gets no typing, so its first responder is left as it is. A
    // panel without a page is left alone too.
    if (!panel.canBecomeKeyWindow()) return;
    auto webView = firstWebView(panel);
    if (!webView) return;
    if (auto view = panels_.viewForWebView(webView)) panel.makeFirstResponder(*view);
}

// Swaps the quick settings placeholder for the loaded page. The slot becomes ready first, then the
// panel comes forward, and only after a short delay are the overlay hidden and the click monitors
// installed.
void WindowCoordinator::revealQuickSettings(const PanelRef& panel) {
    constexpr double kGracePeriod = 0.35;
    constexpr double kOverlayDelay = 0.08;
    FlyoutSlot& slot = *flyouts_.find(WindowCase::quickSettings);
    slot.isReady = true;
    // The grace period starts afresh from loading, however long that took. With the page loaded at
    // 2.0 s, the monitors arrive at about 2.08 s, and their clicks count from 2.35 s on.
    slot.ignoreOutsideClicksUntil = runtime_.monotonicNow() + kGracePeriod;
    bringForward(WindowCase::quickSettings, panel);
    // The overlay stays for 0.08 s after the page is unhidden, which gives the page time to draw
    // before the placeholder goes.
    runtime_.mainQueue().asyncAfter(
        kOverlayDelay, [weak = weak_from_this(), shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)] {
            auto self = weak.lock();
            auto target = shown.lock();
            if (!self || !target) return;
            if (auto content = target->panel().contentView()) {
                if (auto overlay = QuickSettingsPlaceholderView::overlayView(*content))
                    overlay->setHidden(true);
            }
            // The overlay belongs to this panel and is hidden regardless, but monitors belong to
            // the slot. If the slot now holds another panel, that one arms itself.
            if (self->flyouts_.find(WindowCase::quickSettings)->panel == target)
                self->installOutsideClickMonitors(WindowCase::quickSettings);
        });
}

// The app-window popup and notifications come forward without activating the application, so the
// application in use stays active. The other flyouts activate it first, before their panel asks to
// be key.
void WindowCoordinator::bringForward(WindowCase windowCase, const PanelRef& panel) {
    if (windowCase != WindowCase::taskbarAppWindows && windowCase != WindowCase::notifications) {
        panels_.activateIgnoringOtherApps(true);
    }
    if (panel->panel().canBecomeKeyWindow()) {
        panel->panel().makeKeyAndOrderFront();
        giveKeyboardToWebView(panel->panel());
    } else {
        // A panel that cannot be key is still ordered to the front, even when this application is
        // not the active one.
        panel->panel().orderFrontRegardless();
    }
}

// The one place that maps a flyout to its placement, for showing and for relayout alike. The
// requester matters only when settings is shown; the placing matters only for settings and the
// overflow popup.
void WindowCoordinator::placeFlyout(WindowCase windowCase, const FlyoutSlot& slot,
                                    const std::shared_ptr<WebView>& requester, Placing placing) {
    const PanelRef& panel = slot.panel;
    const Size size = factory_->specSize(windowCase);
    switch (windowCase) {
        case WindowCase::taskbar: return;
        case WindowCase::taskbarAppWindows: placeTaskbarAppWindows(slot); return;
        case WindowCase::taskbarOverflow:
            placeTaskbarOverflow(slot);
            // Only showing decides whether the popup is visible; a relayout moves it and leaves
            // its alpha value as it was.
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
            // Showing centres the settings window, while a relayout must respect where the user
            // put it.
            if (placing == Placing::onRelayout)
                keepSettingsOnScreen(panel);
            else
                placeSettingsNear(panel, requester);
            return;
    }
}

// Without a screen the panel keeps its frame.
void WindowCoordinator::placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                                      Rect (*frameFor)(const Rect& screen, double reserved, Size size),
                                      Size size) {
    if (!screen) return;
    // The reserved height is asked for the same screen whose frame is used, since it can differ
    // from screen to screen.
    panel->panel().setFrame(frameFor(screen->frame, taskbar_->taskbarReservedHeight(*screen), size), true);
}

// Both the anchor and the pointer's x are handed over; taskbarPopupFrame works out the position
// from them. Without a screen the frame stays as it is.
void WindowCoordinator::placeTaskbarAppWindows(const FlyoutSlot& slot) {
    auto screen = appWindowsScreen();
    if (!screen) return;
    slot.panel->panel().setFrame(taskbarPopupFrame(screen->frame, taskbar_->taskbarReservedHeight(*screen),
                                                   factory_->specSize(WindowCase::taskbarAppWindows),
                                                   slot.anchorFrame, panels_.mouseLocation().x),
                                 true);
}

void WindowCoordinator::placeTaskbarOverflow(const FlyoutSlot& slot) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    double reserved = taskbar_->taskbarReservedHeight(*screen);
    Rect frame = taskbarPopupFrame(screen->frame, reserved, factory_->specSize(WindowCase::taskbarOverflow),
                                   slot.anchorFrame, panels_.mouseLocation().x);
    // A height known for this screen replaces the standard one, and the bottom edge is set on top
    // of the taskbar. With the screen's minY at 0, 48 reserved and a height of 200, the popup
    // spans y 48 to 248.
    if (auto height = taskbar_->taskbarOverflowHeightOn(*screen)) {
        frame.origin.y = screen->frame.minY() + reserved;
        frame.size.height = *height;
    }
    slot.panel->panel().setFrame(frame, true);
}

// The overflow popup stays invisible until its page has reported the height it needs.
void WindowCoordinator::applyTaskbarOverflowHeight(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = flyoutScreen(panel);
    // No screen counts as no height, so the popup is made invisible in that case as well. The
    // dereference of the screen below relies on this.
    auto height = screen ? taskbar_->taskbarOverflowHeightOn(*screen) : std::nullopt;
    if (!height) {
        p.setAlphaValue(0);
        return;
    }
    Rect current = p.frame();
    // Keeps the whole width on the screen: on one from 0 to 1440, a popup 300 wide may start at
    // 1140 at most, so 1300 becomes 1140.
    double x = clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
    p.setFrame(
        {{x, screen->frame.minY() + taskbar_->taskbarReservedHeight(*screen)}, {current.width(), *height}},
        true);
    // Made visible only after the frame is set, so the popup does not show at its old height
    // first.
    p.setAlphaValue(1);
}

// Shared by the language and tray popups, which differ here only in their size.
void WindowCoordinator::placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase) {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    slot.panel->panel().setFrame(anchoredPopupFrame(screen->frame, taskbar_->taskbarReservedHeight(*screen),
                                                    factory_->specSize(windowCase), slot.anchorFrame),
                                 true);
}

void WindowCoordinator::placeSecurityDialog(const PanelRef& panel) {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(
        centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::securityDialog)), true);
}

// A preferred screen wins; without one, flyoutScreen chooses. The standard size is applied, so a
// size the user gave the window is lost here.
void WindowCoordinator::placeSettings(const PanelRef& panel, const std::optional<Screen>& preferred) {
    auto screen = preferred ? preferred : flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::settings)),
                            true);
}

// The settings window opens on the screen of the page that asked for it, when that page is in a window.
void WindowCoordinator::placeSettingsNear(const PanelRef& panel, const std::shared_ptr<WebView>& requester) {
    std::optional<Screen> screen;
    if (requester) {
        if (auto view = panels_.viewForWebView(requester)) {
            if (auto window = (*view)->window()) screen = window->screen();
        }
    }
    // The screen is still empty when there is no requester, or when its page has no view, window
    // or screen; placeSettings then picks one.
    placeSettings(panel, screen);
}

// The settings window is an ordinary, resizable window the user may have moved and sized; a change
// of settings or screens leaves it where it is, unless its screen went away (it is centred again)
// or it no longer fits on the screen it is on (it is moved back onto it).
void WindowCoordinator::keepSettingsOnScreen(const PanelRef& panel) {
    Panel& p = panel->panel();
    auto screen = p.screen();
    if (!screen) {
        placeSettings(panel, std::nullopt);
        return;
    }
    const Rect frame = p.frame();
    Rect kept = clampedIntoScreen(screen->frame, frame.origin, frame.size);
    // Setting the frame only when it changed leaves a window that already fits undisturbed.
    if (kept != frame) p.setFrame(kept, true);
}

}  // namespace qvt
