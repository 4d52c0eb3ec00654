// PanelSlot: what the window coordinator keeps for a panel it shows on demand: the panel, and the
// event monitors and resign-key observer installed for it, which go together.
//
//   slot.panel = *made;
//   slot.monitors.emplace_back(panels, panels.addLocalMonitor(mask, onLocalEvent));
//   slot.resignKeyObserver = ScopedPanelObserver(panels, panels.addResignKeyObserver(panel, onResign));
//   slot.stopWatching();   // monitors and observer removed from the platform; the panel stays
//
// The monitors and the observer are owning handles: dropping the slot removes them as well.
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <vector>

#include "panels/TaskbarEventForwardingPanel.h"
#include "platform/Panels.h"

namespace qvt {

using PanelRef = std::shared_ptr<TaskbarEventForwardingPanel>;

struct PanelSlot {
    PanelRef panel;
    std::vector<ScopedEventMonitor> monitors;
    ScopedPanelObserver resignKeyObserver;

    bool isVisible() const { return panel && panel->panel().isVisible(); }
    // Removes the observer and then the monitors.
    void stopWatching() {
        resignKeyObserver.reset();
        monitors.clear();
    }
};

}  // namespace qvt
