#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

std::shared_ptr<TaskbarWindowProvider> TaskbarWindowProvider::create(Ports ports) {
    auto list = TaskbarWindowList::create(ports);
    auto actions = TaskbarWindowActions::create(ports, list);
    return std::shared_ptr<TaskbarWindowProvider>(
        new TaskbarWindowProvider(std::move(list), std::move(actions)));
}

}  // namespace qvt
