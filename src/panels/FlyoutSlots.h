// FlyoutSlots: one slot per flyout kind (every `WindowCase` but the taskbar), each holding what the
// window coordinator keeps for that flyout: its panel while it is open, its anchors, its monitors
// and observer, and close work that is still to run.
//
//   FlyoutSlots flyouts;
//   if (FlyoutSlot* slot = flyouts.find(WindowCase::search); slot && slot->panel) ...
//   for (auto& [kind, slot] : flyouts) ...      // in the kinds' ordinal order
//
// Thread affinity: main queue only.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "foundation/windows/WindowCase.h"
#include "panels/PanelSlot.h"
#include "platform/Geometry.h"
#include "platform/Runtime.h"

namespace qvt {

struct FlyoutSlot : PanelSlot {
    // The popup frame worked out from the taskbar button the page reported, and that button's
    // rectangle; both in global coordinates.
    std::optional<Rect> anchorFrame;
    std::optional<Rect> buttonAnchorFrame;
    // Close work that waits: a closing transition that plays out, a pointer that left.
    ScopedTask pendingClose;
    // Outside clicks before this instant (monotonic seconds) leave the flyout open.
    double ignoreOutsideClicksUntil = -std::numeric_limits<double>::infinity();
    // False while a flyout that waits for its page before it may be dismissed is still loading.
    bool isReady = true;

    bool isClosing() const { return pendingClose.isPending(); }
    // Lets go of everything: the observer, pending close work, the monitors, then the panel (ordered
    // out), the anchors and the dismissal state.
    void release();
};

class FlyoutSlots {
public:
    using Map = std::map<WindowCase, FlyoutSlot>;

    FlyoutSlots();

    // The kind's slot; nothing for the taskbar, which is no flyout.
    FlyoutSlot* find(WindowCase windowCase);
    const FlyoutSlot* find(WindowCase windowCase) const;

    Map::iterator begin() { return slots_.begin(); }
    Map::iterator end() { return slots_.end(); }
    Map::const_iterator begin() const { return slots_.begin(); }
    Map::const_iterator end() const { return slots_.end(); }

private:
    Map slots_;
};

}  // namespace qvt
