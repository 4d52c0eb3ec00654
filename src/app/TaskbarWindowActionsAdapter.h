// TaskbarWindowActionsAdapter: the window requests' actions carried out by the taskbar's window list.
//
//   auto actions = std::make_shared<TaskbarWindowActionsAdapter>(windowList);
//   WindowRequestHandlers windows({.runtime = runtime, .windowActions = actions});
//
// The list's own answers (whether the window came forward, whether it minimised) are dropped: the
// web application learns what an action did from the next change of the list.
// Thread affinity: the actions off the main queue, `refreshNow` from anywhere, as the list's.
#pragma once

#include <cstdint>
#include <memory>

#include "app/WindowRequestActions.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class TaskbarWindowActionsAdapter final : public WindowRequestActions {
public:
    explicit TaskbarWindowActionsAdapter(std::shared_ptr<TaskbarWindowProvider> windowList)
        : windowList_(std::move(windowList)) {}

    void activateWindow(std::int64_t windowId) override { windowList_->activateWindow(windowId); }
    void setWindowMinimized(std::int64_t windowId, bool minimized) override {
        windowList_->setWindowMinimized(windowId, minimized);
    }
    void handleTaskbarClick(std::int64_t windowId) override { windowList_->handleTaskbarClick(windowId); }
    void refreshNow() override { windowList_->refreshNow(); }

private:
    std::shared_ptr<TaskbarWindowProvider> windowList_;
};

}  // namespace qvt
