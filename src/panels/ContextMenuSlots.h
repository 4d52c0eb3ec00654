// ContextMenuSlots: the slots of the two native context menus, each shown in a panel of its own that
// is made on first use and kept; a closed menu is an ordered-out panel whose monitors and observer
// are gone.
//
//   PanelSlot& menu = contextMenus[ContextMenuKind::trayMenu];
//   menu.stopWatching();
//
// Thread affinity: main queue only.
#pragma once

#include <map>

#include "panels/PanelSlot.h"

namespace qvt {

enum class ContextMenuKind { trayMenu, taskbarContextMenu };

using ContextMenuSlots = std::map<ContextMenuKind, PanelSlot>;

}  // namespace qvt
