/*
 * Keeps the taskbar's window list current and reports its changes. Builds run on the poll queue,
 * started by the repeating timer or by a single poll, and hand their result to the main queue,
 * where it is compared, stored and passed to the handler. `polled_` holds the poll queue's side of
 * this, `lastSnapshot_` the receiving side. Each `stop` raises a generation number, and work
 * carrying an older one is dropped.
 */
#include "taskbar/windows/TaskbarWindowList.h"

namespace qvt {

std::shared_ptr<TaskbarWindowList> TaskbarWindowList::create(Ports ports) {
    return std::shared_ptr<TaskbarWindowList>(new TaskbarWindowList(std::move(ports)));
}

// The icon callback keeps its own copy of the icons pointer and answers an empty string when there
// is none.
TaskbarWindowList::TaskbarWindowList(Ports ports)
    : ports_(std::move(ports)),
      // The list and the actions log as the one provider they make up.
      logger_(ports_.log, "TaskbarWindowProvider"),
      ax_(ports_.accessibility, logger_),
      builder_(
          {ports_.workspace, ports_.windowServer, ax_,
           [icons = ports_.icons](const std::string& path) { return icons ? icons->iconBase64(path) : ""; },
           ports_.runtime.processId(), ports_.bundles.mainBundle().identifier}),
      pollQueue_(ports_.runtime.makeSerialQueue(pollQueueLabel, QualityOfService::utility)) {}

bool TaskbarWindowList::isTrusted() {
    return ports_.accessibility.isProcessTrusted(TrustPrompt::none);
}

void TaskbarWindowList::start(double interval, ChangeHandler onChange) {
    // Ends any earlier polling, so a restart replaces the timer instead of adding one. It must
    // come before the timer is made, which captures the generation that `stop` has just raised.
    stop();
    onChangeHandler_ = std::move(onChange);
    timer_ = ports_.runtime.scheduleRepeating(*pollQueue_, interval, interval * toleranceFactor,
                                              [weak = weak_from_this(), generation = pollGeneration_.load()] {
                                                  if (auto self = weak.lock()) self->tick(generation);
                                              });
    // Polls at once, so the handler needn't wait a whole interval for the first list.
    pollOnce(onChangeHandler_);
}

void TaskbarWindowList::stop() {
    timer_.reset();
    lastSnapshot_.reset();
    onChangeHandler_ = nullptr;
    lookup_.clearTables();
    // The result of a poll under way will be dropped by its generation, so it can't reset this
    // flag; left set, it would block every poll after the next `start`.
    pollInFlight_ = false;
    ++pollGeneration_;
}

void TaskbarWindowList::refreshNow() {
    if (!ports_.runtime.mainQueue().isCurrent()) {
        ports_.runtime.mainQueue().async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->refreshNow();
        });
        return;
    }
    // Without a handler polling isn't started, and the request does nothing.
    if (onChangeHandler_) pollOnce(onChangeHandler_);
}

std::optional<TaskbarWindowSnapshot> TaskbarWindowList::currentSnapshot() {
    if (!isTrusted()) return std::nullopt;
    if (lastSnapshot_) return lastSnapshot_;
    if (onChangeHandler_) {
        // The poll only queues a build, so this call normally still answers nothing and the list
        // reaches the handler later.
        pollOnce(onChangeHandler_);
        return lastSnapshot_;
    }
    // With no polling started, the list is built on the calling thread and kept for later calls
    // until `stop` or a newer list replaces it.
    lastSnapshot_ = buildSnapshotSync();
    return lastSnapshot_;
}

void TaskbarWindowList::pollOnce(ChangeHandler completion) {
    if (!isTrusted()) {
        // The list is gone while trust is missing; say so once rather than on every tick.
        if (lastSnapshot_ && !lastSnapshot_->windows.empty()) {
            lastSnapshot_ = TaskbarWindowSnapshot{};
            if (completion) completion(*lastSnapshot_);
        }
        return;
    }
    // One poll at a time: a request made meanwhile is dropped together with its completion.
    if (pollInFlight_) return;
    pollInFlight_ = true;
    pollQueue_->async([weak = weak_from_this(), generation = pollGeneration_.load(),
                       previousActive = lastActiveWindowId_, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock())
            self->buildOnPollQueue(generation, previousActive, Sending::always, std::move(completion));
    });
}

void TaskbarWindowList::tick(std::uint64_t generation) {
    if (!isTrusted()) {
        // The main queue says the list is gone, once, when the list it was sent last was not empty.
        if (polled_.lastSent && !polled_.lastSent->empty()) {
            // Emptied so that later ticks don't report the loss again. Once trust is back, a list
            // with windows differs from this empty one and is sent.
            polled_.lastSent->clear();
            ports_.runtime.mainQueue().async([weak = weak_from_this()] {
                if (auto self = weak.lock()) self->pollOnce(self->onChangeHandler_);
            });
        }
        return;
    }
    buildOnPollQueue(generation, polled_.activeWindowId, Sending::onChange, nullptr);
}

void TaskbarWindowList::buildOnPollQueue(std::uint64_t generation,
                                         std::optional<std::int64_t> previousActiveWindowId, Sending sending,
                                         ChangeHandler completion) {
    if (generation != pollGeneration_) return;
    auto build = builder_.build(previousActiveWindowId, std::move(polled_.spare));
    // A build that finds no active window leaves the last known one in place, as the hint for the
    // next build.
    if (build.activeWindowId) polled_.activeWindowId = build.activeWindowId;
    // Replaced even when the list turns out unchanged, since a moved window alters the recorded
    // bounds but no field of its item.
    lookup_.replaceTables(std::move(build.tables));
    // An unchanged list stays here as the next build's spare, so that an idle desktop costs no
    // allocations and no wake-up of the main queue.
    if (sending == Sending::onChange && polled_.lastSent == build.windows) {
        polled_.spare = std::move(build.windows);
        return;
    }
    // The copy stays behind for the next comparison, as the original is moved to the main queue
    // below.
    polled_.lastSent = build.windows;
    ports_.runtime.mainQueue().async([weak = weak_from_this(), generation, windows = std::move(build.windows),
                                      active = build.activeWindowId, sending,
                                      completion = std::move(completion)]() mutable {
        if (auto self = weak.lock())
            self->applyPollResult(generation, std::move(windows), active, sending, completion);
    });
}

void TaskbarWindowList::applyPollResult(std::uint64_t generation, std::vector<TaskbarWindowItem> windows,
                                        std::optional<std::int64_t> activeWindowId, Sending sending,
                                        const ChangeHandler& completion) {
    // Checked a second time, because `stop` may have run while the result waited for the main
    // queue.
    if (generation != pollGeneration_) return;
    // Only polls set the flag, so a tick's result must not clear it while a poll is still running.
    if (sending == Sending::always) pollInFlight_ = false;
    if (activeWindowId) lastActiveWindowId_ = activeWindowId;
    TaskbarWindowSnapshot snapshot{std::move(windows)};
    // An unchanged list is not reported, even to a poll's completion.
    if (lastSnapshot_ && *lastSnapshot_ == snapshot) return;
    lastSnapshot_ = std::move(snapshot);
    // A tick's list goes to the handler given to `start`, a poll's to the completion it was given.
    const ChangeHandler& handler = sending == Sending::always ? completion : onChangeHandler_;
    if (handler) handler(*lastSnapshot_);
}

TaskbarWindowSnapshot TaskbarWindowList::buildSnapshotSync() {
    auto build = buildSnapshot(lastActiveWindowId_);
    if (build.activeWindowId) lastActiveWindowId_ = build.activeWindowId;
    lookup_.replaceTables(std::move(build.tables));
    return TaskbarWindowSnapshot{std::move(build.windows)};
}

// Leaves the lookup tables and the remembered active window untouched, unlike `buildSnapshotSync`,
// so other callers can take a fresh list without disturbing the polling state.
WindowListBuild TaskbarWindowList::buildSnapshot(std::optional<std::int64_t> previousActiveWindowId) {
    return builder_.build(previousActiveWindowId);
}

std::optional<std::int64_t> TaskbarWindowList::activeWindowId(
    const std::set<int>& candidatePids, std::optional<std::int64_t> previousActiveWindowId) {
    return builder_.activeWindowId(candidatePids, previousActiveWindowId);
}

}  // namespace qvt
