/*
 * The list is made first because the actions are given the same shared list that the provider then
 * keeps beside them.
 */
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

std::shared_ptr<TaskbarWindowProvider> TaskbarWindowProvider::create(Ports ports, ClickLogging clickLogging) {
    auto list = TaskbarWindowList::create(ports);
    auto actions = TaskbarWindowActions::create(ports, list, clickLogging);
    return std::shared_ptr<TaskbarWindowProvider>(
        new TaskbarWindowProvider(std::move(list), std::move(actions)));
}

}  // namespace qvt
