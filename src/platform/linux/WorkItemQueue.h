// WorkItemQueue: the pending work of one host queue, ordered by due time, then by submission.
//
//   auto work = std::make_shared<WorkItemQueue>("com.quorvantile.macos.search.docs");
//   work->post(0, [] { ... }, {});                    // any thread
//   while (auto task = work->waitForDue()) (*task)();  // the queue's worker thread(s)
//
// The core that the main queue (driven by the GLib main context) and the worker queues (driven by
// their threads) share: a lock-protected heap of items, each due at a time on GLib's monotonic
// clock (microseconds, g_get_monotonic_time). Cancelled items are dropped when they come due, or
// earlier when the heap has grown. Work is never run or destroyed while the lock is held, so a
// task (or the destructor of what it captured) may post to any queue, this one included.
//
// Life cycle: open; `orphan` when no one can submit work any more (what is pending still runs,
// then the workers end); `close` at shutdown (what is pending is destroyed unrun, the workers end
// after the item they are running). Thread affinity: any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace qvt::host {

class WorkItemQueue {
public:
    // Called with the lock held whenever the earliest due time moves earlier, and on
    // `announceEarliest`; -1 means nothing is pending.
    using OnEarliestChanged = std::function<void(std::int64_t dueMicros)>;

    explicit WorkItemQueue(std::string label, OnEarliestChanged onEarliestChanged = {});
    WorkItemQueue(const WorkItemQueue&) = delete;
    WorkItemQueue& operator=(const WorkItemQueue&) = delete;

    static std::int64_t nowMicros();

    const std::string& label() const { return label_; }

    // Adds work due `delayMicros` from now (or at `dueMicros`). False when the queue no longer
    // runs work; the task is then destroyed unrun.
    bool post(std::int64_t delayMicros, Task task, TaskHandle handle);
    bool postAt(std::int64_t dueMicros, Task task, TaskHandle handle);

    // Worker side: the next due task, waiting as long as needed; nothing once the workers must end.
    std::optional<Task> waitForDue();

    // Main side: the earliest task due by `nowMicros` that was posted before `sequenceLimit`.
    std::optional<Task> popDue(std::int64_t nowMicros, std::uint64_t sequenceLimit);
    // The sequence number the next post will take.
    std::uint64_t nextSequence() const;
    // The earliest due time of pending work.
    std::optional<std::int64_t> earliestDue() const;
    // Reports the earliest due time of work not cancelled (or -1) to OnEarliestChanged, under the
    // lock, so a report can never overwrite a later post's earlier one.
    void announceEarliest();

    void orphan();
    void close();
    bool isClosed() const;
    std::size_t pendingCount() const;

    // The work item queue whose task the calling thread is running, if any.
    static const WorkItemQueue* current();

    // Marks the calling thread as running this queue's work while it lives.
    class CurrentScope {
    public:
        explicit CurrentScope(const WorkItemQueue* queue);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        const WorkItemQueue* previous_;
    };

private:
    struct Item {
        std::int64_t dueMicros;
        std::uint64_t sequence;
        Task task;
        TaskHandle handle;
    };
    struct LaterFirst {
        bool operator()(const Item& a, const Item& b) const;
    };
    enum class State { open, orphaned, closed };

    Item popTop();
    void dropCancelledTop(std::vector<Task>& discarded);
    void purgeCancelled(std::vector<Task>& discarded);

    const std::string label_;
    const OnEarliestChanged onEarliestChanged_;
    mutable std::mutex mutex_;
    std::condition_variable wakeWorkers_;
    std::vector<Item> heap_;
    std::uint64_t nextSequence_ = 0;
    std::size_t purgeThreshold_ = kMinPurgeThreshold;
    State state_ = State::open;

    static constexpr std::size_t kMinPurgeThreshold = 64;
};

}  // namespace qvt::host
