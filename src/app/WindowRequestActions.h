// WindowRequestActions: what the window requests ask of the taskbar's window list: acting on another
// application's window, and polling the list again afterwards.
//
//   actions.activateWindow(4711);      // on the window-action queue
//   actions.refreshNow();              // on the main queue, after the action
//
// The window list implements it; until it is composed in, the window-id requests answer that they
// are not available. The actions run on the window-action queue, one after the other, and may block
// on the window server; `refreshNow` runs on the main queue.
#pragma once

#include <cstdint>

namespace qvt {

class WindowRequestActions {
public:
    virtual ~WindowRequestActions() = default;

    virtual void activateWindow(std::int64_t windowId) = 0;
    virtual void setWindowMinimized(std::int64_t windowId, bool minimized) = 0;
    // What a click on the window's taskbar button does: bring it forward, or minimise it when it is
    // already the active window.
    virtual void handleTaskbarClick(std::int64_t windowId) = 0;
    // Polls the window list now instead of at its next turn.
    virtual void refreshNow() = 0;
};

}  // namespace qvt
