#include "panels/TaskbarEventForwardingPanel.h"

namespace qvt {

void TaskbarEventForwardingPanel::forward(const Event& event) const {
    switch (event.type) {
        case EventType::mouseMoved:
        case EventType::mouseEntered:
        case EventType::mouseExited:
            if (onTaskbarEvent) {
                // A copy, so a callback that replaces itself finishes safely.
                EventCallback callback = onTaskbarEvent;
                callback(event);
            }
            return;
        default: return;
    }
}

}  // namespace qvt
