// KeyablePanel: a panel that may become the key and main window: the flyouts and the settings window.
#pragma once

#include "panels/TaskbarEventForwardingPanel.h"

namespace qvt {

class KeyablePanel final : public TaskbarEventForwardingPanel {
public:
    // Fails when the window system cannot make the panel.
    static Result<std::shared_ptr<KeyablePanel>> create(Panels& panels, const Rect& contentRect,
                                                        std::uint64_t styleMask,
                                                        BackingStore backing = BackingStore::buffered,
                                                        bool defer = false) {
        return make<KeyablePanel>(panels, contentRect, styleMask, backing, defer,
                                  {.canBecomeKey = true, .canBecomeMain = true});
    }

private:
    friend class TaskbarEventForwardingPanel;
    explicit KeyablePanel(std::shared_ptr<Panel> panel) : TaskbarEventForwardingPanel(std::move(panel)) {}
};

}  // namespace qvt
