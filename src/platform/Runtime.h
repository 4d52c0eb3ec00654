// Runtime: queues, timers, clocks and process facts, the dispatch layer the whole system runs on.
//
//   auto queue = runtime.makeSerialQueue("com.quorvantile.macos.search.docs", QualityOfService::utility);
//   queue->async([weak = weak_from_this(), &runtime] {
//       auto hits = slowWork();
//       runtime.mainQueue().async([weak, hits] { if (auto self = weak.lock()) self->publish(hits); });
//   });
//   repeatingTimer_ = runtime.scheduleRepeating(runtime.mainQueue(), 0.75, 0.1, [this] { poll(); });
//
// Two adapters stand behind it: the simulated runtime (virtual time, every queue drained on the
// test's thread) and the host runtime (GLib main context on the main thread, one worker thread per
// serial queue). Work on one serial queue runs one item at a time in the order it was submitted;
// delayed work runs once its delay has passed, ordered by due time, then by submission.
//
// Cancellation: asyncAfter returns a TaskHandle; cancel() before the task starts means it never
// runs. Handles and timers are meant to be members of the object they call back (ScopedTask,
// RepeatingTimer), so destroying the owner cancels its pending work.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MoveOnlyFunction.h"

namespace qvt {

// A unit of work for a queue or a timer. It may own move-only values, so it is moved, never copied.
using Task = MoveOnlyFunction<void()>;

enum class QualityOfService { background, utility, userInitiated, userInteractive };

// A shared flag for one submitted task, set when the task is cancelled or starts to run: either
// it never runs, or a cancel that comes later changes nothing. Cheap to copy; all copies stand for
// the same task.
class TaskHandle {
public:
    TaskHandle() = default;
    static TaskHandle make() { return TaskHandle(std::make_shared<std::atomic<bool>>(false)); }

    void cancel() const {
        if (flag_) flag_->store(true);
    }
    // Cancelled, or started already: either way it is no longer waiting to run.
    bool isCancelled() const { return flag_ && flag_->load(); }
    bool isValid() const { return flag_ != nullptr; }

    // Wraps a task so that it does nothing once this handle is cancelled, and so that the handle
    // stops being pending as the task starts.
    Task guard(Task task) const {
        return [flag = flag_, task = std::move(task)] {
            if (!flag || !flag->exchange(true)) task();
        };
    }

private:
    explicit TaskHandle(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Owns one pending delayed task and cancels it when replaced or destroyed. It is pending from the
// moment the task is submitted until it is cancelled or starts to run.
class ScopedTask {
public:
    ScopedTask() = default;
    ScopedTask(TaskHandle handle) : handle_(std::move(handle)) {}  // NOLINT: implicit by design
    ScopedTask(const ScopedTask&) = delete;
    ScopedTask& operator=(const ScopedTask&) = delete;
    ScopedTask(ScopedTask&& other) noexcept : handle_(std::move(other.handle_)) { other.handle_ = {}; }
    ScopedTask& operator=(ScopedTask&& other) noexcept {
        if (this != &other) {
            handle_.cancel();
            handle_ = std::move(other.handle_);
            other.handle_ = {};
        }
        return *this;
    }
    ~ScopedTask() { handle_.cancel(); }

    void cancel() {
        handle_.cancel();
        handle_ = {};
    }
    bool isPending() const { return handle_.isValid() && !handle_.isCancelled(); }

private:
    TaskHandle handle_;
};

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    virtual const std::string& label() const = 0;

    // Runs the task later on this queue. Never runs it inline.
    virtual void async(Task task) = 0;

    // Runs the task on this queue and returns when it has finished. Calling sync on the queue
    // one is already running on deadlocks on the host, as with dispatch_sync; don't.
    virtual void sync(Task task) = 0;

    // Runs the task on this queue once `seconds` have passed (0 or less: as soon as possible).
    virtual TaskHandle asyncAfter(double seconds, Task task) = 0;

    // True when the calling thread is currently running work of this queue.
    virtual bool isCurrent() const = 0;
};

// A repeating timer; destroying it (or calling cancel) stops it for good.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void cancel() = 0;
};

class Runtime {
public:
    virtual ~Runtime() = default;

    // The queue of the main thread, where panels, web views and the bridge live.
    virtual DispatchQueue& mainQueue() = 0;

    // A new serial queue. The queue lives as long as any holder keeps it.
    virtual std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos) = 0;

    // A shared concurrent queue of the given quality (work may run in parallel with other work).
    virtual DispatchQueue& globalQueue(QualityOfService qos) = 0;

    // Calls `task` on `queue` every `interval` seconds, first after one interval; the platform may
    // delay each firing by up to `tolerance` seconds.
    virtual std::unique_ptr<RepeatingTimer> scheduleRepeating(DispatchQueue& queue, double interval,
                                                              double tolerance, Task task) = 0;

    // Seconds since 1970-01-01 UTC, wall clock (may jump).
    virtual double wallClockNow() const = 0;
    // Seconds on a monotonic clock with an arbitrary origin.
    virtual double monotonicNow() const = 0;

    // A fresh random UUID in upper-case canonical form (8-4-4-4-12 hex digits).
    virtual std::string makeUUID() = 0;

    // The process environment variable, or nothing when it is not set.
    virtual std::optional<std::string> environment(std::string_view name) const = 0;

    virtual int processId() const = 0;
};

}  // namespace qvt
