/*
 * Creates one slot for each flyout kind up front and looks slots up by kind, so an absent kind
 * gives null instead of a new slot.
 */
#include "panels/FlyoutSlots.h"

namespace qvt {

void FlyoutSlot::release() {
    resignKeyObserver.reset();
    pendingClose.cancel();
    monitors.clear();
    if (panel) panel->panel().orderOut();
    panel.reset();
    anchorFrame.reset();
    buttonAnchorFrame.reset();
    ignoreOutsideClicksUntil = -std::numeric_limits<double>::infinity();
    isReady = true;
}

FlyoutSlots::FlyoutSlots() {
    for (WindowCase windowCase : kAllWindowCases) {
        // Indexing inserts a default slot; later code only looks up, so slot pointers stay valid.
        if (windowCase != WindowCase::taskbar) slots_[windowCase];
    }
}

FlyoutSlot* FlyoutSlots::find(WindowCase windowCase) {
    auto it = slots_.find(windowCase);
    return it == slots_.end() ? nullptr : &it->second;
}

const FlyoutSlot* FlyoutSlots::find(WindowCase windowCase) const {
    auto it = slots_.find(windowCase);
    return it == slots_.end() ? nullptr : &it->second;
}

}  // namespace qvt
