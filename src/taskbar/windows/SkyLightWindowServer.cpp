/*
 * Puts a process or a single window in front through the window-server port, checking beforehand
 * what each step needs: bound functions, a valid window number, a main connection. Nothing is
 * retried or kept between calls.
 */
#include "taskbar/windows/SkyLightWindowServer.h"

#include "taskbar/windows/WindowListTypes.h"

namespace qvt {

bool SkyLightWindowServer::setFrontProcess(int pid) {
    if (!windowServer_.hasFunction(WindowServerFunction::getProcessForPID) ||
        !windowServer_.hasFunction(WindowServerFunction::setFrontProcessWithOptions))
        return false;
    ProcessSerialNumber process{};
    if (windowServer_.getProcessForPID(pid, process) != 0) return false;
    return windowServer_.setFrontProcessWithOptions(process, kFrontProcessOptions) == 0;
}

SkyLightWindowServer::OrderResult SkyLightWindowServer::orderWindowToFront(std::int64_t windowId) {
    OrderResult result;
    if (!isValidWindowNumber(windowId) || !windowServer_.hasFunction(WindowServerFunction::mainConnectionID))
        return result;
    auto window = static_cast<std::uint32_t>(windowId);
    // The connection is fetched for every ordering rather than kept, as the platform may replace it.
    auto connection = windowServer_.mainConnectionID();
    // Both statuses stay absent, so `anySucceeded()` answers false.
    if (!connection) return result;
    // The second call runs whatever the first answered: statuses 1 and 0 still count as a success.
    result.setFrontStatus = windowServer_.setFrontWindow(*connection, window);
    result.orderStatus = windowServer_.orderWindow(*connection, window, kOrderAbove, 0);
    return result;
}

}  // namespace qvt
