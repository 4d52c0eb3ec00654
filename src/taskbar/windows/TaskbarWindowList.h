// TaskbarWindowList: the list of other applications' windows that the taskbar shows as buttons.
//
//   auto list = TaskbarWindowList::create({runtime, log, workspace, windowServer, accessibility,
//                                          bundles, icons});
//   list->start(0.75, [weak](const TaskbarWindowSnapshot& snapshot) { publish(snapshot); });
//
// The list is polled on a timer of the main queue; each poll builds the list on the list's own
// serial queue ("com.quorvantile.macos.taskbarwindow.poll") and applies the result on the main
// queue, where the change handler is called only when the list differs from the last one it was
// given. At most one build is in flight; ticks in between are dropped. Without Accessibility trust
// there is no list: the handler is given the empty list once, when the last one was not empty.
// Every build also fills the lookup tables (`lookup()`) that the window actions find windows by.
//
// Thread affinity: `start`, `stop`, `currentSnapshot` and the handler on the main queue;
// `refreshNow` from anywhere; `buildSnapshot` on any one queue at a time besides the poll queue.
#pragma once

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

    bool isTrusted();
    void applyPollResult(std::uint64_t generation, WindowListBuild build, const ChangeHandler& completion);

    Ports ports_;
    Logger logger_;
    AccessibilityOperations ax_;
    WindowListBuilder builder_;
    std::shared_ptr<DispatchQueue> pollQueue_;
    WindowLookup lookup_;

    // Main-queue state.
    std::unique_ptr<RepeatingTimer> timer_;
    std::optional<TaskbarWindowSnapshot> lastSnapshot_;
    // The items of the last list not kept, handed to the next build to write over.
    std::vector<TaskbarWindowItem> spareItems_;
    std::optional<std::int64_t> lastActiveWindowId_;
    bool pollInFlight_ = false;
    std::uint64_t pollGeneration_ = 0;
    ChangeHandler onChangeHandler_;
};

}  // namespace qvt
