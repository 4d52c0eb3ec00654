#include "taskbar/windows/TaskbarWindowList.h"

namespace qvt {

std::shared_ptr<TaskbarWindowList> TaskbarWindowList::create(Ports ports) {
    return std::shared_ptr<TaskbarWindowList>(new TaskbarWindowList(std::move(ports)));
}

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
    stop();
    onChangeHandler_ = std::move(onChange);
    timer_ = ports_.runtime.scheduleRepeating(ports_.runtime.mainQueue(), interval,
                                              interval * toleranceFactor, [weak = weak_from_this()] {
                                                  if (auto self = weak.lock())
                                                      self->pollOnce(self->onChangeHandler_);
                                              });
    pollOnce(onChangeHandler_);
}

void TaskbarWindowList::stop() {
    timer_.reset();
    lastSnapshot_.reset();
    onChangeHandler_ = nullptr;
    lookup_.clearTables();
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
    if (onChangeHandler_) pollOnce(onChangeHandler_);
}

std::optional<TaskbarWindowSnapshot> TaskbarWindowList::currentSnapshot() {
    if (!isTrusted()) return std::nullopt;
    if (lastSnapshot_) return lastSnapshot_;
    if (onChangeHandler_) {
        pollOnce(onChangeHandler_);
        return lastSnapshot_;
    }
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

void TaskbarWindowList::applyPollResult(std::uint64_t generation, WindowListBuild build,
                                        const ChangeHandler& completion) {
    if (generation != pollGeneration_) return;
    pollInFlight_ = false;
    lookup_.replaceTables(std::move(build.tables));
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

TaskbarWindowSnapshot TaskbarWindowList::buildSnapshotSync() {
    auto build = buildSnapshot(lastActiveWindowId_);
    if (build.activeWindowId) lastActiveWindowId_ = build.activeWindowId;
    lookup_.replaceTables(std::move(build.tables));
    return TaskbarWindowSnapshot{std::move(build.windows)};
}

WindowListBuild TaskbarWindowList::buildSnapshot(std::optional<std::int64_t> previousActiveWindowId) {
    return builder_.build(previousActiveWindowId);
}

std::optional<std::int64_t> TaskbarWindowList::activeWindowId(
    const std::set<int>& candidatePids, std::optional<std::int64_t> previousActiveWindowId) {
    return builder_.activeWindowId(candidatePids, previousActiveWindowId);
}

}  // namespace qvt
