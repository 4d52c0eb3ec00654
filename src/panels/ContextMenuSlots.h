// ContextMenuSlots: the slots of the two native context menus, each shown in a panel of its own that
// is made on first use and kept; a closed menu is an ordered-out panel whose monitors and observer
// are gone.
//
//   ContextMenuSlot& menu = contextMenus[ContextMenuKind::trayMenu];
//   menu.stopWatching();
//
// A menu that is fading out still stands on the screen but counts as closed: showing it again
// fades it in anew, and the fade-out's order-out only runs when no show came after it.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "panels/PanelSlot.h"
#include "panels/menus/MenuHostingView.h"

namespace qvt {

enum class ContextMenuKind { trayMenu, taskbarContextMenu };

struct ContextMenuSlot : PanelSlot {
    // The hosting view of the menu, made with the panel.
    std::shared_ptr<MenuHostingView> host;
    // Counts the shows, so a fade-out that finishes after a newer show leaves the menu standing.
    std::uint64_t showCount = 0;
    bool isFadingOut = false;

    bool isShowing() const { return isVisible() && !isFadingOut; }
};

using ContextMenuSlots = std::map<ContextMenuKind, ContextMenuSlot>;

}  // namespace qvt
