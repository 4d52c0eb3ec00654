#include "panels/TaskbarAppWindowsHover.h"

#include <utility>

namespace qvt {

namespace {

constexpr double kHoverCheckInterval = 1.0 / 30.0;
constexpr double kHoverCloseDelay = 0.18;
constexpr double kHoverMargin = 8;

Rect grown(const Rect& r, double by) {
    return {{r.minX() - by, r.minY() - by}, {r.width() + 2 * by, r.height() + 2 * by}};
}

}  // namespace

TaskbarAppWindowsHover::TaskbarAppWindowsHover(Dependencies d)
    : slot_(d.slot), runtime_(d.runtime), panels_(d.panels), close_(std::move(d.close)) {}

void TaskbarAppWindowsHover::watch() {
    monitors_.clear();
    const EventMask moved = eventMask(EventType::mouseMoved);
    auto weak = weakFactory_.weakPtr();
    monitors_.emplace_back(panels_, panels_.addGlobalMonitor(moved, [weak](const Event&) {
        if (auto self = weak.lock()) self->evaluate(Throttle::toInterval);
    }));
    // Movement over this application's own windows (the popup, the taskbar) comes to it and not to
    // the global monitor; it counts just the same, or a pointer that came back in would go unseen.
    monitors_.emplace_back(panels_, panels_.addLocalMonitor(moved, [weak](const Event& event) {
        if (auto self = weak.lock()) self->evaluate(Throttle::toInterval);
        return std::optional<Event>(event);
    }));
}

void TaskbarAppWindowsHover::stop() {
    pendingCheck_.cancel();
    monitors_.clear();
    lastEvaluatedAt_ = -std::numeric_limits<double>::infinity();
}

// Checks made at once (on showing, after an anchor) are never skipped; only the monitors' checks
// are throttled and stamp the time. A move that comes too soon is not dropped but looked at when the
// interval ends, or a pointer that left with one quick move would keep the popup until it moved again.
void TaskbarAppWindowsHover::evaluate(Throttle throttle) {
    if (throttle == Throttle::toInterval) {
        const double now = runtime_.monotonicNow();
        const double sinceLast = now - lastEvaluatedAt_;
        if (sinceLast < kHoverCheckInterval) {
            if (!pendingCheck_.isPending()) {
                // The deferred check stamps the time itself and is not throttled again: measured
                // against a clock that rounds, it could find itself a hair too soon forever.
                pendingCheck_ = runtime_.mainQueue().asyncAfter(
                    kHoverCheckInterval - sinceLast, [weak = weakFactory_.weakPtr()] {
                        auto self = weak.lock();
                        if (!self) return;
                        self->lastEvaluatedAt_ = self->runtime_.monotonicNow();
                        self->evaluate(Throttle::none);
                    });
            }
            return;
        }
        lastEvaluatedAt_ = now;
        pendingCheck_.cancel();
    }
    if (!slot_.isVisible() || !slot_.buttonAnchorFrame) return;
    const Point mouse = panels_.mouseLocation();
    const bool inside = grown(*slot_.buttonAnchorFrame, kHoverMargin).contains(mouse) ||
                        grown(slot_.panel->panel().frame(), kHoverMargin).contains(mouse);
    if (inside) {
        slot_.pendingClose.cancel();
        return;
    }
    if (slot_.pendingClose.isPending()) return;
    slot_.pendingClose = runtime_.mainQueue().asyncAfter(kHoverCloseDelay, [weak = weakFactory_.weakPtr()] {
        if (auto self = weak.lock()) self->close_();
    });
}

}  // namespace qvt
