// MenuWindowActionsAdapter: the native menus' window rows carried out by the taskbar's window list.
//
//   auto actions = std::make_shared<MenuWindowActionsAdapter>(windowList);
//
// Thread affinity: the actions off the main queue, `refreshNow` on the main queue, as the list's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ContextMenuRequestHandlers.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class MenuWindowActionsAdapter final : public MenuWindowActions {
public:
    explicit MenuWindowActionsAdapter(std::shared_ptr<TaskbarWindowProvider> windowList)
        : windowList_(std::move(windowList)) {}

    bool activateWindow(std::int64_t windowId) override { return windowList_->activateWindow(windowId); }
    void setWindowMinimized(std::int64_t windowId, bool minimized) override {
        windowList_->setWindowMinimized(windowId, minimized);
    }
    void closeWindow(std::int64_t windowId) override { windowList_->closeWindow(windowId); }
    void closeAllWindows(const std::string& bundleIdentifier) override {
        windowList_->closeAllWindows(bundleIdentifier);
    }
    void refreshNow() override { windowList_->refreshNow(); }

private:
    std::shared_ptr<TaskbarWindowProvider> windowList_;
};

}  // namespace qvt
