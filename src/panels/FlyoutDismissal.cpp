/*
 * Decides when a click or a loss of key status closes a flyout; the closing itself is left to the
 * close_ function. Two monitors cover clicks, one for this application's windows and one for other
 * applications, and both ask isArmed before looking at where the click fell. Readiness, grace
 * period and button frame are read from the flyout's slot at the time of the event, so changes
 * made after installation count. Losing key status takes a separate path that does not go through
 * isArmed.
 */
#include "panels/FlyoutDismissal.h"

#include <fmt/format.h>

#include <utility>

namespace qvt {

namespace {

// Left, right and other mouse down.
constexpr EventMask kOutsideClickMask = eventMask(EventType::leftMouseDown) |
                                        eventMask(EventType::rightMouseDown) |
                                        eventMask(EventType::otherMouseDown);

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

FlyoutDismissal::FlyoutDismissal(Dependencies d)
    : runtime_(d.runtime),
      logger_(d.log, "WindowCoordinator"),
      panels_(d.panels),
      taskbar_(d.taskbar),
      slots_(d.slots),
      close_(std::move(d.close)) {}

// Clearing the slot's monitors first keeps repeated calls from stacking handlers that would each
// try to close the flyout.
void FlyoutDismissal::watchOutsideClicks(WindowCase windowCase) {
    FlyoutSlot& slot = *slots_.find(windowCase);
    slot.monitors.clear();
    auto weak = weakFactory_.weakPtr();
    slot.monitors.emplace_back(
        panels_, panels_.addLocalMonitor(kOutsideClickMask, [weak, windowCase](const Event& event) {
            if (auto self = weak.lock()) self->outsideClickInOwnWindow(windowCase, event);
            // The event is passed on whether or not the flyout closed, so this monitor never
            // swallows a click.
            return std::optional<Event>(event);
        }));
    slot.monitors.emplace_back(panels_,
                               panels_.addGlobalMonitor(kOutsideClickMask, [weak, windowCase](const Event&) {
                                   if (auto self = weak.lock()) self->outsideClickElsewhere(windowCase);
                               }));
}

// A flyout that closed, or was closed and opened again, before the delay ran out gets no monitors
// from the earlier opening.
void FlyoutDismissal::watchOutsideClicksLater(WindowCase windowCase, std::optional<double> delay) {
    // Remembers which panel was open without keeping it alive until the delay runs out.
    std::weak_ptr<TaskbarEventForwardingPanel> shown = slots_.find(windowCase)->panel;
    Task install = [weak = weakFactory_.weakPtr(), windowCase, shown] {
        auto self = weak.lock();
        if (!self) return;
        auto panel = shown.lock();
        // The test for a live panel matters: if the old panel is gone and the slot is empty, both
        // sides are null and would compare equal.
        if (panel && self->slots_.find(windowCase)->panel == panel) self->watchOutsideClicks(windowCase);
    };
    if (delay)
        runtime_.mainQueue().asyncAfter(*delay, std::move(install));
    else
        runtime_.mainQueue().async(std::move(install));
}

// The slot must already hold its panel, since the observer is registered on it. An earlier
// observer is removed before the new one is added.
void FlyoutDismissal::watchResignKey(WindowCase windowCase) {
    FlyoutSlot& slot = *slots_.find(windowCase);
    slot.resignKeyObserver.reset();
    slot.resignKeyObserver = ScopedPanelObserver(
        panels_, panels_.addResignKeyObserver(slot.panel->platformPanel(),
                                              [weak = weakFactory_.weakPtr(), windowCase] {
                                                  if (auto self = weak.lock())
                                                      self->flyoutResignedKey(windowCase);
                                              }));
}

bool FlyoutDismissal::isArmed(WindowCase windowCase, const FlyoutSlot& slot) const {
    if (!slot.isVisible() || !slot.isReady) return false;
    // The grace period ends exactly at the stored time: with 12.5 stored, a click at 12.3 is
    // ignored and one at 12.5 counts.
    if (runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return false;
    if (testsButtonAnchor(windowCase) && slot.buttonAnchorFrame &&
        slot.buttonAnchorFrame->contains(panels_.mouseLocation())) {
        return false;
    }
    return true;
}

// A click into one of this application's windows: it still reaches its target.
void FlyoutDismissal::outsideClickInOwnWindow(WindowCase windowCase, const Event& event) {
    const FlyoutSlot& slot = *slots_.find(windowCase);
    if (!isArmed(windowCase, slot)) return;
    const Panel& panel = slot.panel->panel();
    auto clickedWindow = event.window.lock();
    // Notifications are judged by position alone, so a click within the panel's frame keeps them
    // open even if another window received it.
    if (windowCase == WindowCase::notifications) {
        Point click = panels_.mouseLocation();
        if (clickedWindow) {
            // Turns the click from window into screen coordinates: a window at (100, 50) clicked
            // at (20, 30) gives (120, 80). An event without a window uses the pointer's position
            // instead.
            click = {clickedWindow->frame().minX() + event.locationInWindow.x,
                     clickedWindow->frame().minY() + event.locationInWindow.y};
        }
        if (!panel.frame().contains(click)) close_(windowCase);
        return;
    }
    if (clickedWindow == slot.panel->platformPanel()) return;
    // For quick settings, a click that went to another window still counts as inside while the
    // pointer is over the panel's frame.
    if (windowCase == WindowCase::quickSettings && panel.frame().contains(panels_.mouseLocation())) return;
    if (windowCase == WindowCase::start) logger_.debug("start window close by local click");
    close_(windowCase);
}

// A click in another application: the flyout closes once the event has been handled.
void FlyoutDismissal::outsideClickElsewhere(WindowCase windowCase) {
    const FlyoutSlot& slot = *slots_.find(windowCase);
    if (!isArmed(windowCase, slot)) return;
    const Point mouse = panels_.mouseLocation();
    const Rect frame = slot.panel->panel().frame();
    // There is no window of this application to compare with, so the pointer's position decides
    // for each kind.
    if (frame.contains(mouse)) return;
    if (windowCase == WindowCase::start) {
        logger_.debug(fmt::format("start window close by global click location={} windowFrame={}",
                                  pointText(mouse), rectText(frame)));
    }
    runtime_.mainQueue().async([weak = weakFactory_.weakPtr(), windowCase] {
        if (auto self = weak.lock()) self->close_(windowCase);
    });
}

void FlyoutDismissal::flyoutResignedKey(WindowCase windowCase) {
    const FlyoutSlot& slot = *slots_.find(windowCase);
    // Only quick settings can survive losing key status: before it is ready, during its grace
    // period, or while this application is active with a taskbar panel as its key window. The
    // other kinds watched this way close at once, even within their grace period.
    if (windowCase == WindowCase::quickSettings) {
        if (!slot.isReady || runtime_.monotonicNow() < slot.ignoreOutsideClicksUntil) return;
        // Quick settings stays while the user works in the taskbar that opened it.
        if (panels_.isActive() && taskbar_.isTaskbarPanel(panels_.keyWindow())) return;
    }
    close_(windowCase);
}

}  // namespace qvt
