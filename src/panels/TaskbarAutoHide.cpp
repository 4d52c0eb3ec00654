/*
 * Decides at each timer tick, per display, whether the taskbar panel is shown or moves towards
 * hiding. update starts or stops the timer; tick reads the pointer, flyouts and screens once and
 * applies them to every panel. hideDeadlines_ carries the waiting hides from one tick to the next,
 * and any reason to show a panel erases its deadline.
 */
#include "panels/TaskbarAutoHide.h"

#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"

namespace qvt {

namespace {

// Undoes what hideWhenDue did and also restores full alpha. It is repeated at each tick for a
// wanted panel, so ordering front is limited to panels not yet visible.
void showTaskbarPanel(Panel& panel) {
    panel.setIgnoresMouseEvents(false);
    panel.setAlphaValue(1);
    if (!panel.isVisible()) panel.orderFrontRegardless();
}

}  // namespace

std::shared_ptr<TaskbarAutoHide> TaskbarAutoHide::create(Dependencies dependencies) {
    // The constructor is private, which rules out make_shared. Shared ownership is needed because
    // startTimer uses weak_from_this.
    return std::shared_ptr<TaskbarAutoHide>(new TaskbarAutoHide(std::move(dependencies)));
}

TaskbarAutoHide::TaskbarAutoHide(Dependencies d)
    : runtime_(d.runtime),
      panels_(d.panels),
      screens_(d.screens),
      settingsStore_(d.settingsStore),
      taskbarWindows_(d.taskbarWindows),
      flyoutDisplayIds_(std::move(d.flyoutDisplayIds)) {}

bool TaskbarAutoHide::isAutoHideOn() const {
    return settingsStore_.payload().taskbar.autoHide;
}

void TaskbarAutoHide::update(bool isTaskbarOpen) {
    if (!isTaskbarOpen) {
        stop(Reveal::no);
        return;
    }
    if (!isAutoHideOn()) {
        stop(Reveal::yes);
        return;
    }
    startTimer();
    tick();
}

void TaskbarAutoHide::stop(Reveal reveal) {
    timer_.reset();
    hideDeadlines_.clear();
    if (reveal == Reveal::yes) showAll();
}

void TaskbarAutoHide::startTimer() {
    // update may be called often; keeping the running timer leaves its rhythm undisturbed.
    if (timer_) return;
    timer_ =
        runtime_.scheduleRepeating(runtime_.mainQueue(), kInterval, kTolerance, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->tick();
        });
}

void TaskbarAutoHide::reveal() {
    if (isAutoHideOn()) {
        tick();
        return;
    }
    showAll();
}

void TaskbarAutoHide::showAll() {
    for (const auto& [display, panel] : taskbarWindows_) showTaskbarPanel(panel->panel());
}

bool TaskbarAutoHide::shouldShow(std::uint32_t display, const Panel& panel, const Screen& screen, Point mouse,
                                 const std::set<std::uint32_t>& flyoutDisplays) const {
    if (taskbarRevealStrip(screen.frame).contains(mouse)) return true;
    // A hidden panel keeps its frame, so without the visibility test a pointer merely crossing
    // that area would bring it back.
    if (panel.isVisible() && panel.frame().contains(mouse)) return true;
    return flyoutDisplays.contains(display);
}

void TaskbarAutoHide::tick() {
    if (!isAutoHideOn()) return;
    const Point mouse = panels_.mouseLocation();
    const auto flyoutDisplays = flyoutDisplayIds_ ? flyoutDisplayIds_() : std::set<std::uint32_t>{};
    const double now = runtime_.monotonicNow();
    const auto screens = screens_.screens();
    for (const auto& [display, panel] : taskbarWindows_) {
        auto screen = screenForDisplayId(screens, display);
        // The display may be gone while its panel is still in the map; the panel is then left as
        // it is.
        if (!screen) continue;
        if (shouldShow(display, panel->panel(), *screen, mouse, flyoutDisplays)) {
            showTaskbarPanel(panel->panel());
            hideDeadlines_.erase(display);
        } else {
            hideWhenDue(display, panel->panel(), now);
        }
    }
}

// The first check that finds the panel unwanted sets its deadline and hides nothing.
void TaskbarAutoHide::hideWhenDue(std::uint32_t display, Panel& panel, double now) {
    auto pending = hideDeadlines_.find(display);
    // A deadline once set is kept, not pushed back. With checks 0.08 s apart, a panel first
    // unwanted at 10.00 gets 10.25; the checks at 10.08, 10.16 and 10.24 wait, and the one at
    // 10.32 hides it.
    const double deadline = pending != hideDeadlines_.end() ? pending->second : now + kDelay;
    if (deadline > now) {
        hideDeadlines_[display] = deadline;
        return;
    }
    // Set even when the panel is already out of sight, as visibility guards only the ordering out.
    panel.setIgnoresMouseEvents(true);
    if (panel.isVisible()) panel.orderOut();
    hideDeadlines_.erase(display);
}

}  // namespace qvt
