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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/windows/WindowCase.h"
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

    // The display number of the screen showing the web view's window; nothing when the view is in no
    // window or the window is on no screen.
    virtual std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const = 0;
};

}  // namespace qvt
