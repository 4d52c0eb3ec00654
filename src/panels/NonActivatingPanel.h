// NonActivatingPanel: a panel that never becomes the key or main window: the non-activating taskbar and the
// taskbar's popups, which must not take the keyboard from the application the user is working in.
#pragma once

#include "panels/TaskbarEventForwardingPanel.h"

namespace qvt {

class NonActivatingPanel final : public TaskbarEventForwardingPanel {
public:
    // Fails when the window system cannot make the panel.
    static Result<std::shared_ptr<NonActivatingPanel>> create(Panels& panels, const Rect& contentRect,
                                                              std::uint64_t styleMask,
                                                              BackingStore backing = BackingStore::buffered,
                                                              bool defer = false) {
        return make<NonActivatingPanel>(panels, contentRect, styleMask, backing, defer,
                                        {.canBecomeKey = false, .canBecomeMain = false});
    }

private:
    friend class TaskbarEventForwardingPanel;
    explicit NonActivatingPanel(std::shared_ptr<Panel> panel)
        : TaskbarEventForwardingPanel(std::move(panel)) {}
};

}  // namespace qvt
