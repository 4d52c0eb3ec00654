#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

std::shared_ptr<TaskbarWindowProvider> TaskbarWindowProvider::create(Ports ports) {
    return std::shared_ptr<TaskbarWindowProvider>(new TaskbarWindowProvider(std::move(ports)));
}

TaskbarWindowProvider::TaskbarWindowProvider(Ports ports)
    : ports_(std::move(ports)),
      logger_(ports_.log, "TaskbarWindowProvider"),
      debugClicksEnabled_(ports_.runtime.environment("QVT_DEBUG_TASKBAR_CLICKS") == "1"),
      ax_(ports_.accessibility, logger_),
      skyLight_(ports_.windowServer),
      builder_(
          {ports_.workspace, ports_.windowServer, ax_,
           [icons = ports_.icons](const std::string& path) { return icons ? icons->iconBase64(path) : ""; },
           ports_.runtime.processId(), ports_.bundles.mainBundle().identifier}),
      pollQueue_(ports_.runtime.makeSerialQueue(pollQueueLabel, QualityOfService::utility)),
      stabilizeQueue_(ports_.runtime.makeSerialQueue(stabilizeQueueLabel, QualityOfService::userInitiated)) {}

bool TaskbarWindowProvider::isTrusted() {
    return ports_.accessibility.isProcessTrusted(TrustPrompt::none);
}

void TaskbarWindowProvider::start(double interval, ChangeHandler onChange) {
    stop();
    onChangeHandler_ = std::move(onChange);
    timer_ = ports_.runtime.scheduleRepeating(ports_.runtime.mainQueue(), interval,
                                              interval * toleranceFactor, [weak = weak_from_this()] {
                                                  if (auto self = weak.lock())
                                                      self->pollOnce(self->onChangeHandler_);
                                              });
    pollOnce(onChangeHandler_);
}

void TaskbarWindowProvider::stop() {
    timer_.reset();
    lastSnapshot_.reset();
    onChangeHandler_ = nullptr;
    {
        std::lock_guard lock(windowLookupLock_);
        lookup_ = {};
    }
    pollInFlight_ = false;
    ++pollGeneration_;
}

void TaskbarWindowProvider::refreshNow() {
    if (!ports_.runtime.mainQueue().isCurrent()) {
        ports_.runtime.mainQueue().async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->refreshNow();
        });
        return;
    }
    if (onChangeHandler_) pollOnce(onChangeHandler_);
}

std::optional<TaskbarWindowSnapshot> TaskbarWindowProvider::currentSnapshot() {
    if (!isTrusted()) return std::nullopt;
    if (lastSnapshot_) return lastSnapshot_;
    if (onChangeHandler_) {
        pollOnce(onChangeHandler_);
        return lastSnapshot_;
    }
    lastSnapshot_ = buildSnapshotSync();
    return lastSnapshot_;
}

void TaskbarWindowProvider::pollOnce(ChangeHandler completion) {
    if (!isTrusted()) {
        // The list is gone while trust is missing; say so once rather than on every tick.
        if (lastSnapshot_ && !lastSnapshot_->windows.empty()) {
            lastSnapshot_ = TaskbarWindowSnapshot{};
            if (completion) completion(*lastSnapshot_);
        }
        return;
    }
    if (pollInFlight_) return;
    pollInFlight_ = true;
    auto generation = pollGeneration_;
    auto previousActive = lastActiveWindowId_;
    pollQueue_->async([weak = weak_from_this(), generation, previousActive,
                       completion = std::move(completion), spare = std::move(spareItems_)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        auto build = self->builder_.build(previousActive, std::move(spare));
        self->ports_.runtime.mainQueue().async(
            [weak, generation, build = std::move(build), completion]() mutable {
                if (auto self = weak.lock()) self->applyPollResult(generation, std::move(build), completion);
            });
    });
}

void TaskbarWindowProvider::applyPollResult(std::uint64_t generation, WindowListBuild build,
                                            const ChangeHandler& completion) {
    if (generation != pollGeneration_) return;
    pollInFlight_ = false;
    replaceLookupTables(std::move(build.tables));
    if (build.activeWindowId) lastActiveWindowId_ = build.activeWindowId;
    TaskbarWindowSnapshot snapshot{std::move(build.windows)};
    // The list not kept is the next build's spare, so that an unchanged desktop costs no allocations.
    if (lastSnapshot_ && *lastSnapshot_ == snapshot) {
        spareItems_ = std::move(snapshot.windows);
        return;
    }
    if (lastSnapshot_) spareItems_ = std::move(lastSnapshot_->windows);
    lastSnapshot_ = std::move(snapshot);
    if (completion) completion(*lastSnapshot_);
}

TaskbarWindowSnapshot TaskbarWindowProvider::buildSnapshotSync() {
    auto build = buildSnapshot(lastActiveWindowId_);
    if (build.activeWindowId) lastActiveWindowId_ = build.activeWindowId;
    replaceLookupTables(std::move(build.tables));
    return TaskbarWindowSnapshot{std::move(build.windows)};
}

WindowListBuild TaskbarWindowProvider::buildSnapshot(std::optional<std::int64_t> previousActiveWindowId) {
    return builder_.build(previousActiveWindowId);
}

// Cached elements of windows that are no longer in the list are dropped with the old tables, so
// the cache cannot grow over a long session.
void TaskbarWindowProvider::replaceLookupTables(WindowLookupTables tables) {
    {
        std::lock_guard lock(windowMapLock_);
        std::erase_if(windowMap_, [&](const auto& entry) { return !tables.contains(entry.first); });
    }
    std::lock_guard lock(windowLookupLock_);
    std::swap(lookup_, tables);
}

}  // namespace qvt
