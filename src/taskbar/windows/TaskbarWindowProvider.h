// TaskbarWindowProvider: the list of other applications' windows that the taskbar shows as
// buttons, and the actions on those windows.
//
//   auto provider = TaskbarWindowProvider::create({runtime, log, workspace, windowServer, accessibility,
//                                                  bundles, icons});
//   provider->start(0.75, [weak](const TaskbarWindowSnapshot& snapshot) { publish(snapshot); });
//   actionQueue->async([provider] { provider->handleTaskbarClick(103); });   // off the main queue
//
// The list is polled on a timer of the main queue; each poll builds the list on the provider's
// own serial queue ("com.quorvantile.macos.taskbarwindow.poll") and applies the result on the main
// queue, where the change handler is called only when the list differs from the last one it was
// given. At most one build is in flight; ticks in between are dropped. Without Accessibility trust
// there is no list: the handler is given the empty list once, when the last one was not empty.
//
// The actions (activate, minimise or restore, the button's click toggle, close one window, close
// an application's windows) expect to run off the main queue, on the controller's action queue:
// each step that reads or writes the acted-on window through Accessibility or activates an
// application runs on the main queue, inline when already there and otherwise through a
// synchronous hop, so the main queue must never wait for an action. Bringing a window forward is
// repeated 0.06 s and 0.16 s later on "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize"
// unless a newer action came.
//
// Thread affinity: `start`, `stop`, `currentSnapshot` and the handler on the main queue;
// `refreshNow` from anywhere; the actions off the main queue. Locks guard the tables shared with
// the action queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/icons/AppIconCache.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "taskbar/windows/AccessibilityOperations.h"
#include "taskbar/windows/ClickDebouncer.h"
#include "taskbar/windows/SkyLightWindowServer.h"
#include "taskbar/windows/WindowListBuilder.h"

namespace qvt {

class TaskbarWindowProvider : public std::enable_shared_from_this<TaskbarWindowProvider> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        WindowServer& windowServer;
        Accessibility& accessibility;
        Bundles& bundles;
        std::shared_ptr<AppIconCache> icons;
    };
    using ChangeHandler = std::function<void(const TaskbarWindowSnapshot&)>;

    static constexpr const char* pollQueueLabel = "com.quorvantile.macos.taskbarwindow.poll";
    static constexpr const char* stabilizeQueueLabel =
        "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize";
    static constexpr double toleranceFactor = 0.2;

    static std::shared_ptr<TaskbarWindowProvider> create(Ports ports);

    // ---- the list (main queue) ----
    void start(double interval, ChangeHandler onChange);
    void stop();
    void refreshNow();
    // The last list; nothing without Accessibility trust, and nothing yet while the first poll runs.
    std::optional<TaskbarWindowSnapshot> currentSnapshot();
    void pollOnce(ChangeHandler completion);
    TaskbarWindowSnapshot buildSnapshotSync();
    WindowListBuild buildSnapshot(std::optional<std::int64_t> previousActiveWindowId);

    // ---- the actions (off the main queue) ----
    bool activateWindow(std::int64_t windowId);
    bool setWindowMinimized(std::int64_t windowId, bool minimized);
    void handleTaskbarClick(std::int64_t windowId);
    bool closeWindow(std::int64_t windowId);
    bool closeAllWindows(const std::string& bundleIdentifier);

    bool isDebugClicksEnabled() const { return debugClicksEnabled_; }
    // How many windows' Accessibility elements are cached (for diagnostics and tests).
    std::size_t cachedWindowCount() {
        std::lock_guard lock(windowMapLock_);
        return windowMap_.size();
    }

private:
    explicit TaskbarWindowProvider(Ports ports);

    bool isTrusted();
    void applyPollResult(std::uint64_t generation, WindowListBuild build, const ChangeHandler& completion);
    void replaceLookupTables(WindowLookupTables tables);

    // Window actions.
    struct ClickState {
        bool isMinimized = false;
        bool isFrontmost = false;
        bool isFocused = false;
        bool isFrontWindow = false;
        int frontmostPid = -1;
    };
    ClickState readClickState(const WindowHandle& handle, std::int64_t windowId);
    std::optional<bool> lookupIsOnScreen(std::int64_t windowId);
    std::optional<WindowHandle> resolveWindow(std::int64_t windowId);
    bool isWindowHandleValid(const WindowHandle& handle, std::int64_t windowId);
    std::optional<WindowServerWindow> serverWindowInfo(std::int64_t windowId);
    std::uint64_t nextGlobalToken();
    std::uint64_t nextBringToFrontToken(std::int64_t windowId);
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
    Logger logger_;
    bool debugClicksEnabled_;
    AccessibilityOperations ax_;
    SkyLightWindowServer skyLight_;
    WindowListBuilder builder_;
    std::shared_ptr<DispatchQueue> pollQueue_;
    std::shared_ptr<DispatchQueue> stabilizeQueue_;

    // Main-queue state.
    std::unique_ptr<RepeatingTimer> timer_;
    std::optional<TaskbarWindowSnapshot> lastSnapshot_;
    // The items of the last list not kept, handed to the next build to write over.
    std::vector<TaskbarWindowItem> spareItems_;
    std::optional<std::int64_t> lastActiveWindowId_;
    bool pollInFlight_ = false;
    std::uint64_t pollGeneration_ = 0;
    ChangeHandler onChangeHandler_;

    std::mutex windowMapLock_;
    std::map<std::int64_t, WindowHandle> windowMap_;
    std::mutex windowLookupLock_;
    WindowLookupTables lookup_;
    ClickDebouncer clickDebouncer_;
    std::mutex bringToFrontTokenLock_;
    std::map<std::int64_t, std::uint64_t> bringToFrontTokenByWindowId_;
    std::mutex bringToFrontGlobalTokenLock_;
    std::uint64_t bringToFrontGlobalToken_ = 0;
};

}  // namespace qvt
