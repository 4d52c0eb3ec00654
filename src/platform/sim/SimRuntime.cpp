/*
 * Runs queued work in virtual time on the thread that drains it. Work posted to any queue lands in
 * one shared pending set; advance and runUntilIdle take items from its front, move the clock up to
 * each due time and run the task to its end. Queues are therefore identities, held in current_
 * while their work runs. The mutex is released before tasks and the earliest-changed callback run,
 * so both may post again.
 */
#include "platform/sim/SimRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Check.h"

namespace qvt::sim {

class SimRuntime::Queue final : public DispatchQueue {
public:
    Queue(SimRuntime& runtime, std::string label, bool isMain)
        : runtime_(runtime), label_(std::move(label)), isMain_(isMain) {}

    const std::string& label() const override { return label_; }
    void async(Task task) override { runtime_.post(this, 0, std::move(task)); }
    // Runs at once, ahead of anything already pending on this queue.
    void sync(Task task) override { runtime_.runInline(this, task); }
    TaskHandle asyncAfter(double seconds, Task task) override {
        auto handle = TaskHandle::make();
        // The handle also travels with the item, so nextDue can skip it once cancelled.
        runtime_.post(this, seconds > 0 ? seconds : 0, handle.guard(std::move(task)), handle);
        return handle;
    }
    bool isCurrent() const override {
        // Code running outside any task counts as being on the main queue.
        return runtime_.current_ == this || (isMain_ && runtime_.current_ == nullptr);
    }

private:
    SimRuntime& runtime_;
    std::string label_;
    bool isMain_;
};

namespace {

// Owns the timer's lifetime: destroying it cancels, so the caller must keep it for as long as
// firings are wanted.
class SimRepeatingTimer final : public RepeatingTimer {
public:
    explicit SimRepeatingTimer(TaskHandle handle) : handle_(std::move(handle)) {}
    ~SimRepeatingTimer() override { handle_.cancel(); }
    void cancel() override { handle_.cancel(); }

private:
    TaskHandle handle_;
};

}  // namespace

SimRuntime::SimRuntime(double wallClockStart)
    : wallClockStart_(wallClockStart), main_(std::make_unique<Queue>(*this, "com.apple.main-thread", true)) {
    // Made up front: in the shell the simulated ports reach the global queues from worker threads too,
    // and a map filled on first use would race.
    for (QualityOfService qos : {QualityOfService::background, QualityOfService::utility,
                                 QualityOfService::userInitiated, QualityOfService::userInteractive}) {
        globals_[qos] = std::make_unique<Queue>(*this, "com.apple.root.global", false);
    }
}

SimRuntime::~SimRuntime() = default;

DispatchQueue& SimRuntime::mainQueue() {
    return *main_;
}

std::shared_ptr<DispatchQueue> SimRuntime::makeSerialQueue(std::string label, QualityOfService) {
    // Copies the label before the next line moves it away.
    queueLabels_.push_back(label);
    return std::make_shared<Queue>(*this, std::move(label), false);
}

DispatchQueue& SimRuntime::globalQueue(QualityOfService qos) {
    return *globals_.at(qos);
}

std::unique_ptr<RepeatingTimer> SimRuntime::scheduleRepeating(DispatchQueue& queue, double interval,
                                                              double tolerance, Task task) {
    // A zero interval would re-arm at the same instant and keep a drain from ever ending.
    QVT_CHECK(interval > 0);
    timerRecords_.push_back({queue.label(), interval, tolerance});
    const auto* simQueue = dynamic_cast<const Queue*>(&queue);
    QVT_CHECK(simQueue != nullptr);  // a queue of another runtime
    auto handle = TaskHandle::make();
    armRepeating(simQueue, interval, handle, std::make_shared<Task>(std::move(task)));
    return std::make_unique<SimRepeatingTimer>(handle);
}

// Re-arms itself after each firing until its handle is cancelled. The queue serves only as the
// identity its work runs under, never as an object, so the timer may outlive it.
void SimRuntime::armRepeating(const Queue* queue, double interval, TaskHandle handle,
                              std::shared_ptr<Task> task) {
    // The next due time counts from the current time, which a drain has set to this firing's due
    // time. Without a followed clock, an interval of 0.25 under advance(1) fires at 0.25, 0.5,
    // 0.75 and 1.
    post(
        queue, interval,
        [this, queue, interval, handle, task] {
            if (handle.isCancelled()) return;
            (*task)();
            // Checked again because the task may have cancelled its own timer.
            if (!handle.isCancelled()) armRepeating(queue, interval, handle, task);
        },
        handle);
}

std::string SimRuntime::makeUUID() {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012llX",
                  static_cast<unsigned long long>(nextUUID_++));
    return buffer;
}

std::optional<std::string> SimRuntime::environment(std::string_view name) const {
    auto it = environment_.find(name);
    if (it == environment_.end()) return std::nullopt;
    return it->second;
}

double SimRuntime::now() const {
    std::lock_guard lock(pendingMutex_);
    return static_cast<double>(currentNanosLocked()) / 1e9;
}

// An empty function returns to purely virtual time, starting from the moment reached.
void SimRuntime::followClock(std::function<double()> clock) {
    std::lock_guard lock(pendingMutex_);
    // Time reached on the old clock stays reached, so it never goes back when the clock changes.
    nowNanos_ = currentNanosLocked();
    clock_ = std::move(clock);
}

void SimRuntime::setOnEarliestChanged(OnEarliestChanged onEarliestChanged) {
    // Shared so that post can copy it under the lock and still call it safely if it is replaced
    // meanwhile.
    auto shared =
        onEarliestChanged ? std::make_shared<const OnEarliestChanged>(std::move(onEarliestChanged)) : nullptr;
    std::lock_guard lock(pendingMutex_);
    onEarliestChanged_ = std::move(shared);
}

std::optional<double> SimRuntime::nextDue() const {
    std::lock_guard lock(pendingMutex_);
    // Cancelled items stay in the set until their time comes, so they are stepped over here.
    for (const Item& item : pending_) {
        if (!item.handle.isCancelled()) return static_cast<double>(item.due) / 1e9;
    }
    return std::nullopt;
}

std::int64_t SimRuntime::currentNanosLocked() const {
    if (!clock_) return nowNanos_;
    // The later of the two wins: virtual time at 5 s with the clock at 3 s gives 5 s. The caller
    // must hold the mutex.
    return std::max(nowNanos_, toNanos(clock_()));
}

std::int64_t SimRuntime::toNanos(double seconds) {
    return std::llround(seconds * 1e9);
}

void SimRuntime::post(const Queue* queue, double delay, Task task, TaskHandle handle) {
    std::shared_ptr<const OnEarliestChanged> notify;
    std::int64_t due = 0;
    {
        std::lock_guard lock(pendingMutex_);
        due = currentNanosLocked() + toNanos(delay);
        auto it = pending_.insert(Item{due, nextSequence_++, queue, std::move(task), std::move(handle)});
        // Only a new front item changes the earliest due time, so later ones notify nobody.
        if (it == pending_.begin()) notify = onEarliestChanged_;
    }
    if (notify) (*notify)(static_cast<double>(due) / 1e9);
}

std::size_t SimRuntime::workItemsRun(const DispatchQueue& queue) const {
    std::lock_guard lock(pendingMutex_);
    auto it = workItemsRun_.find(&queue);
    return it == workItemsRun_.end() ? 0 : it->second;
}

void SimRuntime::runInline(const Queue* queue, const Task& task) {
    {
        std::lock_guard lock(pendingMutex_);
        ++workItemsRun_[queue];
    }
    // Saved and restored because a task may call sync on another queue, which nests this call.
    const Queue* previous = current_;
    current_ = queue;
    task();
    current_ = previous;
}

// Without a limit, runs what is due by the current time, read afresh for each item.
bool SimRuntime::runNextDueBy(std::optional<std::int64_t> limit) {
    std::unique_lock lock(pendingMutex_);
    std::int64_t limitNanos = limit ? *limit : currentNanosLocked();
    if (pending_.empty() || pending_.begin()->due > limitNanos) return false;
    // Taken out before running, so the task can change the pending set while the node keeps its
    // item alive.
    auto node = pending_.extract(pending_.begin());
    Item& item = node.value();
    // An overdue item must not turn time back.
    if (item.due > nowNanos_) nowNanos_ = item.due;
    lock.unlock();
    runInline(item.queue, item.task);
    return true;
}

// Work that tasks post within the window runs too. From 0, with items at 1 and 2.5, advance(2)
// runs the first at 1 and leaves the clock at 2.
void SimRuntime::advance(double seconds) {
    QVT_CHECK(!draining_);  // advancing from inside a task would reorder time
    QVT_CHECK(seconds >= 0);
    draining_ = true;
    std::int64_t target = 0;
    {
        std::lock_guard lock(pendingMutex_);
        target = currentNanosLocked() + toNanos(seconds);
    }
    while (runNextDueBy(target)) {
    }
    std::lock_guard lock(pendingMutex_);
    nowNanos_ = target;
    draining_ = false;
}

// Does not move virtual time ahead to reach later work: without a followed clock, a task due in
// 0.5 s stays pending.
void SimRuntime::runUntilIdle() {
    QVT_CHECK(!draining_);
    draining_ = true;
    while (runNextDueBy(std::nullopt)) {
    }
    draining_ = false;
}

}  // namespace qvt::sim
