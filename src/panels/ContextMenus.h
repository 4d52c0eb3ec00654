// ContextMenus: the two native context menus, the taskbar's and a tray icon's, as the pages' requests
// ask for them.
//
//   if (!menus.showTaskbarContextMenu(webView, std::move(entries), anchor)) return call.fail(...);
//
// The context-menu presenter shows them; the menus' request area needs nothing else of the panels.
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panels/menus/TaskbarContextMenuEntry.h"
#include "panels/menus/TrayContextMenuView.h"
#include "platform/Geometry.h"
#include "platform/WebView.h"

namespace qvt {

class ContextMenus {
public:
    struct TrayMenuRequest {
        std::string appName;
        TrayContextMenuActions actions;
        Rect anchor;
        Size size{220, 220};
    };

    virtual ~ContextMenus() = default;

    // Shows the taskbar's menu of `entries` next to `anchor` (the page's rectangle of the clicked
    // element). False, showing nothing, for no entries or a page in no window.
    virtual bool showTaskbarContextMenu(const std::shared_ptr<WebView>& webView,
                                        std::vector<TaskbarContextMenuEntry> entries, const Rect& anchor) = 0;
    // Has the taskbar's menu of `entries` drawn ahead, so that it opens sooner when asked for.
    virtual void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) = 0;
    // Shows the tray icon's menu next to `anchor`. False, showing nothing, for a page in no window.
    virtual bool showTrayContextMenu(const std::shared_ptr<WebView>& webView, TrayMenuRequest request) = 0;
};

}  // namespace qvt
