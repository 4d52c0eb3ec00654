// WindowRequestHandlers: the "window." requests with which pages drive their panels (open, close,
// focus, status, display, frame, drag, minimise, zoom, anchor) and act on other applications'
// windows through the taskbar's window list.
//
//   WindowRequestHandlers windows({.runtime = platform.runtime, .windowActions = windowList});
//   windows.registerRows(table);
//
// Panel requests name the panel kind under "window" (a `WindowCase` raw value, case included) and
// answer at once. Window-id requests answer {"windowId", "state": "queued"} at once and run their
// action on the window-action queue, in order, followed by a fresh poll of the window list on the
// main queue. Thread affinity: main queue only (the actions aside).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/CoordinatorAccess.h"
#include "app/WindowRequestActions.h"
#include "foundation/bridge/BridgeResponse.h"
#include "platform/Runtime.h"

namespace qvt {

class WindowRequestHandlers {
public:
    struct Dependencies {
        Runtime& runtime;
        // The window list; without it the window-id requests answer "not_available".
        std::shared_ptr<WindowRequestActions> windowActions;
        // The window coordinator, for the requests that use panels.
        CoordinatorAccess coordinator;
    };

    explicit WindowRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleWindowOpen(const BridgeCall& call);
    BridgeResponse handleWindowClose(const BridgeCall& call);
    BridgeResponse handleWindowFocus(const BridgeCall& call);
    BridgeResponse handleWindowStatus(const BridgeCall& call);
    BridgeResponse handleWindowDisplayId(const BridgeCall& call);
    BridgeResponse handleWindowSetFrame(const BridgeCall& call);
    BridgeResponse handleWindowStartDrag(const BridgeCall& call);
    BridgeResponse handleWindowSetMinimized(const BridgeCall& call);
    BridgeResponse handleWindowToggleMaximize(const BridgeCall& call);
    BridgeResponse handleWindowSetAnchor(const BridgeCall& call);
    BridgeResponse handleWindowActivate(const BridgeCall& call);
    BridgeResponse handleWindowMinimize(const BridgeCall& call);
    // "window.toggleMinimize" and "window.taskbarClick" act alike.
    BridgeResponse handleWindowTaskbarClick(const BridgeCall& call);

    // The serial queue the window actions run on, made on first use; the native menus' window rows
    // share it so that actions on one window keep their order.
    std::shared_ptr<DispatchQueue> taskbarWindowActionQueue();

private:
    using WindowAction = std::function<void(WindowRequestActions&, std::int64_t windowId)>;
    BridgeResponse handleWindowIdAction(const BridgeCall& call, WindowAction action);
    void performOnTaskbarWindowActionQueue(std::int64_t windowId, WindowAction action);

    Runtime& runtime_;
    std::shared_ptr<WindowRequestActions> windowActions_;
    CoordinatorAccess coordinator_;
    // Made on first use.
    std::shared_ptr<DispatchQueue> taskbarWindowActionQueue_;
};

}  // namespace qvt
