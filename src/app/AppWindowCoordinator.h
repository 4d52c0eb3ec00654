// AppWindowCoordinator: the window coordinator as the application controller uses it.
//
//   coordinator.openInFront(WindowCase::securityDialog);
//   coordinator.relayoutWindows();
//
// The application controller reaches the panels only through these few operations, so its
// dispatcher, start-up and settings handling do not depend on how panels are built. The composition
// root supplies the implementation over the real coordinator; tests supply a recording one.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/windows/WindowCase.h"
#include "panels/menus/TaskbarContextMenuEntry.h"
#include "panels/menus/TrayContextMenuView.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "platform/WebView.h"

namespace qvt {

class AppWindowCoordinator {
public:
    // The application whose windows the app-windows popup lists, and those windows' numbers.
    struct AppWindowsTarget {
        std::optional<std::string> bundleId;
        std::optional<std::vector<std::int64_t>> windowIds;
    };

    virtual ~AppWindowCoordinator() = default;

    // Opens the panel of a kind (for the taskbar: one panel per display). A flyout is placed near the
    // requesting web view's anchor when one is given.
    virtual void open(WindowCase kind, const std::shared_ptr<WebView>& requester) = 0;

    // Brings the open panel of a kind in front of everything: the application is activated ignoring
    // other applications, and the panel becomes key when it can, otherwise it is ordered front
    // regardless. False when no panel of that kind is open.
    virtual bool bringToFront(WindowCase kind) = 0;

    // Opens the panel of a kind without a requesting web view and brings it to the front, as the
    // security dialog and the calendar's debug switch are shown.
    void openInFront(WindowCase kind) {
        open(kind, nullptr);
        bringToFront(kind);
    }

    // Recomputes every panel's frame from the current settings and screens.
    virtual void relayoutWindows() = 0;
    // Starts or stops the taskbar's auto-hide as the current settings say.
    virtual void updateTaskbarAutoHide() = 0;

    virtual AppWindowsTarget appWindowsTarget() const = 0;

    // ---- what the pages ask of their panels ----
    // `requester` is the web view that asked; rectangles from it are in its coordinates (origin at
    // the top left), frames answered are global (origin at the bottom left of the main screen).

    struct PanelStatus {
        bool exists = false;
        bool isVisible = false;
        bool isKey = false;
    };

    virtual void close(WindowCase kind) = 0;
    virtual PanelStatus status(WindowCase kind) const = 0;
    // Brings the kind's panel (for the taskbar: the requester's own, else the one under the pointer)
    // to the front as `bringToFront` does; false when there is none.
    virtual bool focus(WindowCase kind, const std::shared_ptr<WebView>& requester) = 0;
    virtual bool setFrame(WindowCase kind, const Rect& frame, const std::shared_ptr<WebView>& requester) = 0;
    virtual bool startDrag(WindowCase kind, const std::shared_ptr<WebView>& requester) = 0;
    virtual bool setMinimized(WindowCase kind, bool minimized, const std::shared_ptr<WebView>& requester) = 0;
    virtual bool toggleMaximize(WindowCase kind, const std::shared_ptr<WebView>& requester) = 0;
    // The flyout's new frame on top of the button at `anchor`; nothing when it could not be placed.
    virtual std::optional<Rect> setAnchor(WindowCase kind, const Rect& anchor, std::optional<Size> size,
                                          const std::shared_ptr<WebView>& requester) = 0;
    // The height kept for the overflow popup on the requester's display (0: none).
    virtual double setTaskbarOverflowHeight(const std::shared_ptr<WebView>& requester, double height) = 0;
    virtual void updateCenterOverflowIds(const std::vector<std::string>& ids,
                                         const std::shared_ptr<WebView>& requester) = 0;
    virtual std::vector<std::string> centerOverflowIds(const std::shared_ptr<WebView>& requester) const = 0;
    virtual void setAppWindowsTarget(AppWindowsTarget target) = 0;

    // The display number of the screen showing the web view's window; nothing when the view is in no
    // window or the window is on no screen. (A taskbar page counts for its panel's display.)
    virtual std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const = 0;

    // The height the taskbar keeps free at the bottom of the screen; 0 without a taskbar panel there.
    virtual double taskbarReservedHeight(const Screen& screen) const {
        (void)screen;
        return 0;
    }

    // ---- native context menus ----
    // Each answers whether the menu is now shown; a composition without menus shows none.

    // The taskbar's menu of `entries` beside `anchor` (the requester's rectangle).
    virtual bool showTaskbarContextMenu(const std::shared_ptr<WebView>& /*requester*/,
                                        std::vector<TaskbarContextMenuEntry> /*entries*/,
                                        const Rect& /*anchor*/) {
        return false;
    }
    // Makes the taskbar's menu of `entries` ahead, as far as the platform can, without showing it.
    virtual void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> /*entries*/) {}
    // A tray icon's menu headed by the application's name, beside `anchor`, at `size`.
    virtual bool showTrayContextMenu(const std::shared_ptr<WebView>& /*requester*/,
                                     const std::string& /*appName*/, TrayContextMenuActions /*actions*/,
                                     const Rect& /*anchor*/, Size /*size*/) {
        return false;
    }
};

// How an area whose requests use panels reaches the window coordinator. The dispatcher answers every
// request "coordinator_unavailable" while there is none, so a handler it calls always finds one.
using CoordinatorAccess = std::function<std::shared_ptr<AppWindowCoordinator>()>;

}  // namespace qvt
