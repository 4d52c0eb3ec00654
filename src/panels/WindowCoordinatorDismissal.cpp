// How flyouts close by themselves: clicks outside them, losing key status, and the pointer leaving
// the app-window popup.
#include <fmt/format.h>

#include "panels/WindowCoordinator.h"

namespace qvt {

namespace {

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

void WindowCoordinator::installOutsideClickMonitors(WindowCase windowCase) {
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
void WindowCoordinator::installOutsideClickMonitorsLater(WindowCase windowCase, std::optional<double> delay) {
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

bool WindowCoordinator::isDismissalArmed(WindowCase windowCase, const FlyoutSlot& slot) const {
    if (!slot.isVisible() || !slot.isReady) return false;
    if (runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return false;
    if (testsButtonAnchor(windowCase) && slot.buttonAnchorFrame &&
        slot.buttonAnchorFrame->contains(panels_.mouseLocation())) {
        return false;
    }
    return true;
}

// A click into one of this application's windows: it still reaches its target.
void WindowCoordinator::outsideClickInOwnWindow(WindowCase windowCase, const Event& event) {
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
void WindowCoordinator::outsideClickElsewhere(WindowCase windowCase) {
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

void WindowCoordinator::observeResignKey(WindowCase windowCase, FlyoutSlot& slot) {
    slot.resignKeyObserver.reset();
    slot.resignKeyObserver = ScopedPanelObserver(
        panels_,
        panels_.addResignKeyObserver(slot.panel->platformPanel(), [weak = weak_from_this(), windowCase] {
            if (auto self = weak.lock()) self->flyoutResignedKey(windowCase);
        }));
}

void WindowCoordinator::flyoutResignedKey(WindowCase windowCase) {
    const FlyoutSlot& slot = *flyouts_.find(windowCase);
    if (windowCase == WindowCase::quickSettings) {
        if (!slot.isReady || runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return;
        // Quick settings stays while the user works in the taskbar that opened it.
        if (panels_.isActive() && taskbar_->isTaskbarPanel(panels_.keyWindow())) return;
    }
    close(windowCase);
}

void WindowCoordinator::watchTaskbarAppWindowsHover(FlyoutSlot& slot) {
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
// are throttled and stamp the time.
void WindowCoordinator::evaluateTaskbarAppWindowsHover(bool throttled) {
    FlyoutSlot& slot = *flyouts_.find(WindowCase::taskbarAppWindows);
    if (throttled) {
        const double now = runtime_.monotonicNow();
        if (now - slot.hoverLastEvaluatedAt < kHoverCheckInterval) return;
        slot.hoverLastEvaluatedAt = now;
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
