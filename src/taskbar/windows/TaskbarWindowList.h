// TaskbarWindowList: the list of other applications' windows that the taskbar shows as buttons.
//
//   auto list = TaskbarWindowList::create({runtime, log, workspace, windowServer, accessibility,
//                                          bundles, icons});
//   list->start(0.75, [weak](const TaskbarWindowSnapshot& snapshot) { publish(snapshot); });
//
// The list is polled on a timer of the list's own serial queue
// ("com.quorvantile.macos.taskbarwindow.poll"), where each tick builds the list, fills the lookup
// tables (`lookup()`) that the window actions find windows by, and compares the list with the one
// last sent to the main queue: only a list that differs is sent, so an unchanged desktop wakes
// nothing but the poll queue once per tick. On the main queue the change handler is called only
// when the list differs from the last one it was given. A poll asked for on the main queue
// (`start`, `refreshNow`, `pollOnce`) always sends its result; at most one of those is in flight.
// Without Accessibility trust there is no list: the handler is given the empty list once, when
// the last one was not empty.
//
// Thread affinity: `start`, `stop`, `currentSnapshot` and the handler on the main queue;
// `refreshNow` from anywhere; `buildSnapshot` on any one queue at a time besides the poll queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "taskbar/windows/AccessibilityOperations.h"
#include "taskbar/windows/WindowListBuilder.h"
#include "taskbar/windows/WindowLookup.h"

namespace qvt {

class TaskbarWindowList : public std::enable_shared_from_this<TaskbarWindowList> {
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
    static constexpr double toleranceFactor = 0.2;

    static std::shared_ptr<TaskbarWindowList> create(Ports ports);

    void start(double interval, ChangeHandler onChange);
    void stop();
    void refreshNow();
    // The last list; nothing without Accessibility trust, and nothing yet while the first poll runs.
    std::optional<TaskbarWindowSnapshot> currentSnapshot();
    void pollOnce(ChangeHandler completion);
    TaskbarWindowSnapshot buildSnapshotSync();
    WindowListBuild buildSnapshot(std::optional<std::int64_t> previousActiveWindowId);
    // The window among the processes' windows that counts as active (see WindowListBuilder).
    std::optional<std::int64_t> activeWindowId(const std::set<int>& candidatePids,
                                               std::optional<std::int64_t> previousActiveWindowId);

    WindowLookup& lookup() { return lookup_; }

private:
    explicit TaskbarWindowList(Ports ports);

    // Whether a poll's list goes to the main queue even when it equals the one sent last.
    enum class Sending { onChange, always };

    bool isTrusted();
    // Poll queue.
    void tick(std::uint64_t generation);
    void buildOnPollQueue(std::uint64_t generation, std::optional<std::int64_t> previousActiveWindowId,
                          Sending sending, ChangeHandler completion);
    // Main queue. The result of a poll asked for there ends the poll in flight.
    void applyPollResult(std::uint64_t generation, std::vector<TaskbarWindowItem> windows,
                         std::optional<std::int64_t> activeWindowId, Sending sending,
                         const ChangeHandler& completion);

    Ports ports_;
    Logger logger_;
    AccessibilityOperations ax_;
    WindowListBuilder builder_;
    std::shared_ptr<DispatchQueue> pollQueue_;
    WindowLookup lookup_;

    // Main-queue state.
    std::unique_ptr<RepeatingTimer> timer_;
    std::optional<TaskbarWindowSnapshot> lastSnapshot_;
    std::optional<std::int64_t> lastActiveWindowId_;
    bool pollInFlight_ = false;
    // Written on the main queue; builds of an older generation are dropped on the poll queue too.
    std::atomic<std::uint64_t> pollGeneration_ = 0;
    ChangeHandler onChangeHandler_;

    // Poll-queue state.
    struct Polled {
        // The list last sent to the main queue; nothing before the first.
        std::optional<std::vector<TaskbarWindowItem>> lastSent;
        // The items of the last list not sent, handed to the next build to write over.
        std::vector<TaskbarWindowItem> spare;
        std::optional<std::int64_t> activeWindowId;
    };
    Polled polled_;
};

}  // namespace qvt
