// TaskbarWindowProvider: the taskbar's windows of other applications, as one object for the
// application controller: the window list (TaskbarWindowList) and the actions on its windows
// (TaskbarWindowActions), which find windows again through the list's lookup tables.
//
//   auto provider = TaskbarWindowProvider::create({runtime, log, workspace, windowServer, accessibility,
//                                                  bundles, icons});
//   provider->list().start(0.75, [weak](const TaskbarWindowSnapshot& snapshot) { publish(snapshot); });
//   actionQueue->async([provider] { provider->actions().handleTaskbarClick(103); });
//
// The list's members are called on the main queue, the actions off it (see the two classes).
#pragma once

#include <memory>

#include "taskbar/windows/TaskbarWindowActions.h"
#include "taskbar/windows/TaskbarWindowList.h"

namespace qvt {

class TaskbarWindowProvider {
public:
    using Ports = TaskbarWindowList::Ports;
    using ChangeHandler = TaskbarWindowList::ChangeHandler;

    static std::shared_ptr<TaskbarWindowProvider> create(Ports ports, ClickLogging clickLogging = ClickLogging::off);

    TaskbarWindowList& list() { return *list_; }
    TaskbarWindowActions& actions() { return *actions_; }

    // ---- the list (main queue) ----
    void start(double interval, ChangeHandler onChange) { list_->start(interval, std::move(onChange)); }
    void stop() { list_->stop(); }
    void refreshNow() { list_->refreshNow(); }
    std::optional<TaskbarWindowSnapshot> currentSnapshot() { return list_->currentSnapshot(); }
    void pollOnce(ChangeHandler completion) { list_->pollOnce(std::move(completion)); }
    TaskbarWindowSnapshot buildSnapshotSync() { return list_->buildSnapshotSync(); }
    WindowListBuild buildSnapshot(std::optional<std::int64_t> previousActiveWindowId) {
        return list_->buildSnapshot(previousActiveWindowId);
    }

    // ---- the actions (off the main queue) ----
    bool activateWindow(std::int64_t windowId) { return actions_->activateWindow(windowId); }
    bool setWindowMinimized(std::int64_t windowId, bool minimized) {
        return actions_->setWindowMinimized(windowId, minimized);
    }
    void handleTaskbarClick(std::int64_t windowId) { actions_->handleTaskbarClick(windowId); }
    bool closeWindow(std::int64_t windowId) { return actions_->closeWindow(windowId); }
    bool closeAllWindows(const std::string& bundleIdentifier) {
        return actions_->closeAllWindows(bundleIdentifier);
    }

    bool isDebugClicksEnabled() const { return actions_->isDebugClicksEnabled(); }
    // How many windows' Accessibility elements are cached (for diagnostics and tests).
    std::size_t cachedWindowCount() { return list_->lookup().cachedHandleCount(); }

private:
    TaskbarWindowProvider(std::shared_ptr<TaskbarWindowList> list,
                          std::shared_ptr<TaskbarWindowActions> actions)
        : list_(std::move(list)), actions_(std::move(actions)) {}

    std::shared_ptr<TaskbarWindowList> list_;
    std::shared_ptr<TaskbarWindowActions> actions_;
};

}  // namespace qvt
