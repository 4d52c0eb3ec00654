// TaskbarWindowActions: the actions on other applications' windows that the taskbar's buttons and
// window menus ask for: activate, minimise or restore, the button's click toggle, close one window,
// close an application's windows.
//
//   auto actions = TaskbarWindowActions::create(ports, list);   // the list's own ports
//   actionQueue->async([actions] { actions->handleTaskbarClick(103); });   // off the main queue
//
// A window is found again through the list's lookup tables and the Accessibility elements cached
// there. The actions expect to run off the main queue, on the controller's action queue: each step
// that reads or writes the acted-on window through Accessibility or activates an application runs
// on the main queue, inline when already there and otherwise through a synchronous hop, so the
// main queue must never wait for an action. Bringing a window forward is repeated 0.06 s and 0.16 s
// later on "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize" unless a newer action came.
//
// Thread affinity: the actions off the main queue; one lock guards the bring-to-front tokens.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "taskbar/windows/AccessibilityOperations.h"
#include "taskbar/windows/ClickDebouncer.h"
#include "taskbar/windows/SkyLightWindowServer.h"
#include "taskbar/windows/TaskbarWindowList.h"

namespace qvt {

// Whether the actions log each click's way through them at info level (to find why a click did
// nothing).
enum class ClickLogging { off, on };

// The environment variable that turns it on when it is "1"; the shell reads it once at start.
inline constexpr std::string_view kClickLoggingVariable = "QVT_DEBUG_TASKBAR_CLICKS";
ClickLogging clickLoggingFor(const std::optional<std::string>& variable);

class TaskbarWindowActions : public std::enable_shared_from_this<TaskbarWindowActions> {
public:
    // The list's ports; the actions use the run time, the log, the workspace, the window server and
    // Accessibility.
    using Ports = TaskbarWindowList::Ports;

    static constexpr const char* stabilizeQueueLabel =
        "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize";

    static std::shared_ptr<TaskbarWindowActions> create(Ports ports, std::shared_ptr<TaskbarWindowList> list,
                                                        ClickLogging clickLogging = ClickLogging::off);

    bool activateWindow(std::int64_t windowId);
    bool setWindowMinimized(std::int64_t windowId, bool minimized);
    void handleTaskbarClick(std::int64_t windowId);
    bool closeWindow(std::int64_t windowId);
    bool closeAllWindows(const std::string& bundleIdentifier);

    bool isDebugClicksEnabled() const { return debugClicksEnabled_; }

private:
    TaskbarWindowActions(Ports ports, std::shared_ptr<TaskbarWindowList> list, ClickLogging clickLogging);

    struct ClickState {
        bool isMinimized = false;
        bool isFrontmost = false;
        bool isFocused = false;
        bool isFrontWindow = false;
        int frontmostPid = -1;
    };
    bool isTrusted();
    ClickState readClickState(const WindowHandle& handle, std::int64_t windowId);
    std::optional<WindowHandle> resolveWindow(std::int64_t windowId);
    bool isWindowHandleValid(const WindowHandle& handle, std::int64_t windowId);
    std::optional<WindowServerWindow> serverWindowInfo(std::int64_t windowId);
    std::uint64_t nextGlobalToken();
    std::uint64_t nextBringToFrontToken(std::int64_t windowId);
    bool isLatestBringToFront(std::uint64_t globalToken, std::int64_t windowId, std::uint64_t windowToken);
    bool bringToFront(const WindowHandle& handle, std::int64_t windowId, bool restore);
    bool bringToFrontWithPasses(const WindowHandle& handle, std::int64_t windowId, bool restore);
    void scheduleStabilizePass(double delay, std::uint64_t globalToken, std::int64_t windowId,
                               std::uint64_t windowToken, bool restore);
    bool activateOwnerApp(std::int64_t windowId);
    bool minimizeOnMain(AXElement window);
    void logClickFinished(std::int64_t windowId, double start);
    // Runs the task on the main queue, inline when already there.
    void onMain(const std::function<void()>& task);

    Ports ports_;
    std::shared_ptr<TaskbarWindowList> list_;
    Logger logger_;
    bool debugClicksEnabled_;
    AccessibilityOperations ax_;
    SkyLightWindowServer skyLight_;
    std::shared_ptr<DispatchQueue> stabilizeQueue_;
    ClickDebouncer clickDebouncer_;

    std::mutex tokenLock_;
    std::map<std::int64_t, std::uint64_t> bringToFrontTokenByWindowId_;
    std::uint64_t bringToFrontGlobalToken_ = 0;
};

}  // namespace qvt
