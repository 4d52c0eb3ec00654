/*
 * Opens, anchors and closes the flyouts, keeping each one's state in a slot of flyouts_ that the
 * placement, dismissal, hover and popup helpers also work on. showFlyout fills the slot with a
 * panel made ahead or a new one, places it, then arms its dismissal and brings it forward. Start
 * and quick settings, when newly made, get their page a turn later, and its load callback
 * completes the opening. Closing notifies and releases the slot, for notifications after a delay.
 * Deferred work holds weak pointers, and where a slot may have been refilled it compares panels
 * before touching it.
 */
#include "panels/FlyoutPresenter.h"

#include <algorithm>

#include <fmt/format.h>

#include "panels/PanelWebView.h"
#include "panels/QuickSettingsPlaceholderView.h"
#include "panels/ViewGeometry.h"

namespace qvt {

namespace {

// Time between asking the notifications page to close and releasing its panel; a transition in the
// page that runs longer is cut off.
constexpr double kNotificationsCloseDelay = 0.32;
// A flyout made ahead comes a moment after its predecessor closed, so it does not slow the close.
constexpr double kPrepareAfterCloseDelay = 0.3;
// Making flyouts ahead is held off this long after any show, so that work does not compete with
// the opening.
constexpr double kPrepareAfterOpenDelay = 1.0;

std::string rectText(const Rect& r) {
    return fmt::format("({}, {}, {}, {})", r.minX(), r.minY(), r.width(), r.height());
}

}  // namespace

// The presenter has to be owned by a shared_ptr: its deferred tasks capture weak_from_this(),
// which would be empty otherwise, and those tasks would silently do nothing.
std::shared_ptr<FlyoutPresenter> FlyoutPresenter::create(Dependencies dependencies) {
    return std::shared_ptr<FlyoutPresenter>(new FlyoutPresenter(std::move(dependencies)));
}

// The parts call back into the presenter only while they exist, and they are its members.
FlyoutPresenter::FlyoutPresenter(Dependencies d)
    : bridge_(d.bridge),
      logger_(d.log, "WindowCoordinator"),
      runtime_(d.runtime),
      screens_(d.screens),
      panels_(d.panels),
      taskbar_(d.taskbar),
      factory_(d.factory),
      contextMenus_(std::move(d.contextMenus)),
      notifyWindowClosed_(std::move(d.notifyWindowClosed)),
      pushPermissionStatuses_(std::move(d.pushPermissionStatuses)),
      onWebViewReady_(std::move(d.onWebViewReady)),
      onPreparedFlyoutWillShow_(std::move(d.onPreparedFlyoutWillShow)),
      placement_({d.settingsStore, d.screens, d.panels, d.factory, d.taskbar}),
      taskbarPopups_({d.bridge, d.settingsStore, d.panels, d.taskbar, flyouts_}),
      dismissal_({d.runtime, d.log, d.panels, d.taskbar, flyouts_,
                  [this](WindowCase windowCase) { close(windowCase); }}),
      hover_({d.runtime, d.panels, *flyouts_.find(WindowCase::taskbarAppWindows),
              [this] { close(WindowCase::taskbarAppWindows); }}) {}

void FlyoutPresenter::close(WindowCase windowCase) {
    // A kind without a slot is ignored, and closeFlyout ignores an empty slot, so closing
    // something that is not open does nothing.
    if (FlyoutSlot* slot = flyouts_.find(windowCase)) closeFlyout(windowCase, *slot);
}

void FlyoutPresenter::relayout() {
    // The remembered frames were computed for the previous screens and taskbar size. Kept, they
    // would put the next flyout at an outdated place until its button anchored it again.
    lastAnchoredFrames_.clear();
    for (const auto& [kind, slot] : flyouts_) {
        if (slot.panel) placement_.place(kind, slot, nullptr, FlyoutPlacement::Placing::onRelayout);
    }
}

Result<void> FlyoutPresenter::showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester) {
    // Checked before any slot is touched, so a failed call leaves pending closes and open panels
    // as they were.
    if (screens_.screens().empty()) {
        return makeError(std::string(kNoDisplay), "No display to show the panel on");
    }
    // The result of find is dereferenced unchecked, so callers may pass only kinds that have a
    // slot; the taskbar's own kind must not come here.
    FlyoutSlot& slot = *flyouts_.find(windowCase);
    // Opening again interrupts a close that is still playing out.
    if (windowCase == WindowCase::notifications) slot.pendingClose.cancel();
    // Read before the slot is filled below. It later tells a first opening, which may still need a
    // page attached, from bringing an open panel to the front again.
    const bool isNew = !slot.panel;
    // A panel made ahead comes with its page loaded: the flyout shows it at once, ready.
    std::optional<PreparedFlyouts::Made> prepared;
    if (isNew && factory_->preparedFlyouts()) prepared = factory_->preparedFlyouts()->take(windowCase);
    if (prepared) {
        slot.panel = prepared->panel;
        // With isReady set, armAfterShow watches outside clicks for quick settings at once instead
        // of leaving that to revealQuickSettings.
        slot.isReady = true;
        // The page's script runs before the panel's first frame, which then shows what it was told.
        if (onPreparedFlyoutWillShow_) onPreparedFlyoutWillShow_(windowCase, prepared->webView);
    } else if (isNew) {
        // Start and quick settings show their placeholder at once and get their page a turn later.
        bool withWebView = windowCase != WindowCase::start && windowCase != WindowCase::quickSettings;
        auto made = factory_->makeWindow(windowCase, withWebView);
        // The slot is still empty at this point, so after a failure the next show starts over with
        // a new panel.
        if (!made) return made.error();
        slot.panel = *made;
        // Stays false until the page has loaded and revealQuickSettings sets it; until then
        // outside clicks are not watched.
        if (windowCase == WindowCase::quickSettings) slot.isReady = false;
    } else if (windowCase == WindowCase::start) {
        logger_.debug("start window already exists, bringing to front");
    }
    if (auto* preparing = factory_->preparedFlyouts()) preparing->holdOff(kPrepareAfterOpenDelay);
    // This copy shares ownership, so the panel outlives the rest of the call even if something
    // below empties the slot.
    PanelRef panel = slot.panel;
    // The regular place comes first and the remembered one overrides it. In the other order the
    // default frame would win and the flyout would jump when its button anchors it.
    placement_.place(windowCase, slot, requester, FlyoutPlacement::Placing::onShow);
    placeAtLastAnchor(windowCase, panel, requester);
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

// A taskbar button that opens its flyout anchors it right after. Shown where that button anchored it
// the last time, the flyout's first frame is already where it stays, instead of a frame elsewhere
// followed by a jump; the anchor that follows then confirms the place or corrects it.
void FlyoutPresenter::placeAtLastAnchor(WindowCase windowCase, const PanelRef& panel,
                                        const std::shared_ptr<WebView>& requester) {
    auto last = lastAnchoredFrames_.find(windowCase);
    if (last == lastAnchoredFrames_.end() || !requester) return;
    // Only a request from one of the taskbar's own pages reuses the frame. Other pages are not
    // followed by an anchor from the button, so for them the flyout keeps its regular place.
    const auto taskbarPages = taskbar_.taskbarWebViews();
    if (std::find(taskbarPages.begin(), taskbarPages.end(), requester) == taskbarPages.end()) return;
    panel->panel().setFrame(last->second, true);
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
            // This case returns early because its order matters: the popup comes forward first,
            // then the taskbar's context menu is put back in front of it, and the hover check runs
            // last, when the popup is already in place.
            dismissal_.watchOutsideClicksLater(windowCase, kPopupMonitorDelay);
            bringForward(windowCase, panel);
            contextMenus_->keepTaskbarContextMenuInFront();
            hover_.watch();
            hover_.evaluate(TaskbarAppWindowsHover::Throttle::none);
            return;
        case WindowCase::taskbarOverflow:
            dismissal_.watchOutsideClicksLater(windowCase, kPopupMonitorDelay);
            break;
        case WindowCase::start:
            // The deadline outlasts the delay before watching starts: shown at 10.0, clicks are
            // watched from 10.45 while the deadline stands at 10.9, which covers the click that
            // opened the menu and a quick second one.
            slot.ignoreOutsideClicksUntil = now + kStartGracePeriod;
            dismissal_.watchOutsideClicksLater(windowCase, kStartMonitorDelay);
            break;
        case WindowCase::search: dismissal_.watchOutsideClicksLater(windowCase, std::nullopt); break;
        case WindowCase::calendar: dismissal_.watchOutsideClicks(windowCase); break;
        case WindowCase::quickSettings:
            dismissal_.watchResignKey(windowCase);
            slot.ignoreOutsideClicksUntil = now + kQuickSettingsGracePeriod;
            // A panel still showing its placeholder is not watched here; revealQuickSettings
            // starts the watch once the page is up. Losing key status is watched in both cases.
            if (slot.isReady) dismissal_.watchOutsideClicks(windowCase);
            break;
        case WindowCase::language:
            dismissal_.watchResignKey(windowCase);
            dismissal_.watchOutsideClicks(windowCase);
            break;
        case WindowCase::tray: dismissal_.watchResignKey(windowCase); break;
        case WindowCase::notifications:
            dismissal_.watchResignKey(windowCase);
            dismissal_.watchOutsideClicks(windowCase);
            break;
        default: break;
    }
    // Watching for lost key status is set up before the panel becomes key here, so a loss right
    // after opening is not missed.
    bringForward(windowCase, panel);
    // This also runs for a panel made ahead, but attachWebView finds its page already there and
    // returns.
    if (isNew && (windowCase == WindowCase::start || windowCase == WindowCase::quickSettings)) {
        attachWebViewNextTurn(windowCase, panel);
    }
}

void FlyoutPresenter::attachWebViewNextTurn(WindowCase windowCase, const PanelRef& panel) {
    // Waiting a turn lets the placeholder reach the screen before the work of making a page
    // begins. Neither the presenter nor the panel is kept alive by the task, so a flyout closed in
    // between gets no page.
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
    // The second test keeps a panel from getting two pages, as with one made ahead that arrived
    // with its page loaded.
    if (!content || firstWebView(panel->panel())) return;
    if (windowCase == WindowCase::quickSettings) {
        // The overlay covers the panel while the page loads; revealQuickSettings hides it again.
        if (auto overlay = QuickSettingsPlaceholderView::overlayView(*content)) overlay->setHidden(false);
    }
    // The load callback holds the panel weakly too, so a slow page cannot keep a closed panel
    // alive.
    auto made = factory_->makeWebViewFor(
        windowCase, content->bounds(),
        [weak = weak_from_this(), windowCase,
         shown = std::weak_ptr<TaskbarEventForwardingPanel>(panel)](const std::shared_ptr<WebView>& loaded) {
            if (auto self = weak.lock()) self->attachedWebViewDidLoad(windowCase, shown, loaded);
        });
    // On failure the panel stays open with its placeholder. For quick settings isReady then
    // remains false, so outside clicks are not watched and losing key status is what closes it.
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
    // These first steps concern the page alone and run even when its panel has been closed. The
    // statuses go out and the owner hears of the page before it is unhidden, so it can be brought
    // up to date before it is seen.
    pushPermissionStatuses_(*webView);
    if (onWebViewReady_) onWebViewReady_(windowCase, webView);
    if (auto view = panels_.viewForWebView(webView)) (*view)->setHidden(false);
    auto panel = shown.lock();
    // A page that finishes loading for a panel closed meanwhile changes nothing of a newer one.
    if (!panel || flyouts_.find(windowCase)->panel != panel) return;
    // bringForward tried this when the panel opened, but the page was not attached yet, so it is
    // repeated now.
    giveKeyboardToWebView(panel->panel());
    if (windowCase == WindowCase::quickSettings) revealQuickSettings(panel);
}

// The page takes the keyboard with its panel, so typing reaches it without a click into it first.
void FlyoutPresenter::giveKeyboardToWebView(Panel& panel) {
    // Called both when a panel comes forward and when its page has loaded; whichever comes too
    // early finds no page and changes nothing.
    if (!panel.canBecomeKeyWindow()) return;
    auto webView = firstWebView(panel);
    if (!webView) return;
    if (auto view = panels_.viewForWebView(webView)) panel.makeFirstResponder(*view);
}

void FlyoutPresenter::revealQuickSettings(const PanelRef& panel) {
    constexpr double kGracePeriod = 0.35;
    constexpr double kOverlayDelay = 0.08;
    FlyoutSlot& slot = *flyouts_.find(WindowCase::quickSettings);
    // The order is deliberate: ready and the new deadline are set first, then the panel comes
    // forward, and only after kOverlayDelay is the overlay removed and the click watch started.
    // The deadline of 0.35 is later than that 0.08, so the first clicks watched still fall before
    // it.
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
            // Quick settings may have been closed and opened again during the delay. Without this
            // comparison the old panel's task would start watching clicks for a newer panel whose
            // page may not be ready.
            if (self->flyouts_.find(WindowCase::quickSettings)->panel == target)
                self->dismissal_.watchOutsideClicks(WindowCase::quickSettings);
        });
}

void FlyoutPresenter::bringForward(WindowCase windowCase, const PanelRef& panel) {
    // These two come forward without activating the application, so the one the user is working in
    // stays active while they show.
    if (windowCase != WindowCase::taskbarAppWindows && windowCase != WindowCase::notifications) {
        panels_.activateIgnoringOtherApps(true);
    }
    // A panel that cannot become key is only ordered to the front. For the others the page becomes
    // first responder after the panel is key, so keystrokes go straight to it.
    if (panel->panel().canBecomeKeyWindow()) {
        panel->panel().makeKeyAndOrderFront();
        giveKeyboardToWebView(panel->panel());
    } else {
        panel->panel().orderFrontRegardless();
    }
}

void FlyoutPresenter::closeFlyout(WindowCase windowCase, FlyoutSlot& slot) {
    // An empty slot ends here, so a flyout closed twice is reported closed only once.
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
    // The owner is told while the slot still holds the panel; release comes after. The hover watch
    // stops before release as well, so it does not go on working with an emptied slot.
    notifyWindowClosed_(windowCase);
    if (windowCase == WindowCase::taskbarAppWindows) hover_.stop();
    slot.release();
    // The panel just closed is replaced by one made ahead, so the next opening can take it with
    // its page loaded.
    if (auto* prepared = factory_->preparedFlyouts())
        prepared->prepareLater(windowCase, kPrepareAfterCloseDelay);
    if (windowCase == WindowCase::taskbarAppWindows) taskbarPopups_.clearTaskbarAppWindowsTarget();
}

// The page first plays its closing transition; the panel goes a moment later unless it is opened
// again meanwhile.
void FlyoutPresenter::closeNotifications(FlyoutSlot& slot) {
    // A second close during the delay neither sends the event again nor restarts the timer.
    if (slot.isClosing()) return;
    // Without a page there is no one to tell, but the panel still closes after the same delay.
    if (auto webView = firstWebView(slot.panel->panel())) {
        bridge_->sendEvent("window.closeRequested", JSONValue::Object{{"window", "notifications"}}, *webView);
    }
    // The handle is kept in the slot so that showFlyout can cancel the close when notifications
    // are opened again in time.
    slot.pendingClose = runtime_.mainQueue().asyncAfter(kNotificationsCloseDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->finishClosingNotifications();
    });
}

void FlyoutPresenter::finishClosingNotifications() {
    // The slot is looked up when the timer fires, since it may have been emptied meanwhile; then
    // the spent handle is cancelled and no second closed notice goes out.
    FlyoutSlot& slot = *flyouts_.find(WindowCase::notifications);
    if (!slot.panel) {
        slot.pendingClose.cancel();
        return;
    }
    notifyWindowClosed_(WindowCase::notifications);
    slot.release();
}

std::optional<Rect> FlyoutPresenter::updateAnchor(WindowCase windowCase, const Rect& anchor,
                                                  std::optional<Size> size,
                                                  const std::shared_ptr<WebView>& webView) {
    // The taskbar's panels stand where their displays put them; framing one as a popup would move
    // the bar until the next relayout.
    FlyoutSlot* slot = flyouts_.find(windowCase);
    // An empty result means nothing moved: the kind has no slot, its flyout is not open, or the
    // calling page is missing or not in a window.
    if (!slot || !slot->panel || !webView) return std::nullopt;
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    if (!caller) return std::nullopt;

    // The anchor arrives in the page's coordinates and must become a screen rectangle first,
    // because frameAboveButton compares it with screen edges.
    const Rect button = webViewRectToScreen(anchor, **view, *caller);
    const Rect frame = placement_.frameAboveButton(windowCase, button, size, *caller, *slot);
    slot->panel->panel().setFrame(frame, true);
    // Only these three are remembered for placeAtLastAnchor. The popups keep their frame in the
    // slot's anchorFrame instead, where placement reads it.
    if (windowCase == WindowCase::start || windowCase == WindowCase::search || windowCase == WindowCase::quickSettings)
        lastAnchoredFrames_[windowCase] = frame;

    // What is stored decides what a relayout does: kinds with an anchorFrame are put back there,
    // while start, search and quick settings return to their regular place because placement
    // ignores their button. Kinds under default have moved but keep no record of it.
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
            // The popup has just been pointed at a button, so a close still pending from before
            // must not take it away. The hover check then decides anew with the updated frames.
            slot->pendingClose.cancel();
            hover_.evaluate(TaskbarAppWindowsHover::Throttle::none);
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

}  // namespace qvt
