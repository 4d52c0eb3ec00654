/*
 * Keeps tasks in a heap ordered by due time and then submission number, guarded by mutex_. Work
 * leaves through waitForDue, which blocks a worker until an item is due, or through popDue, which
 * takes only what is due already; onEarliestChanged_ reports a new front item. Cancelled items
 * stay until they reach the front or a purge removes them. Discarded tasks are destroyed outside
 * the lock, because their captures may run arbitrary destructors.
 */
#include "platform/linux/WorkItemQueue.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace qvt::host {

namespace {
thread_local const WorkItemQueue* tlsCurrent = nullptr;
}

WorkItemQueue::WorkItemQueue(std::string label, OnEarliestChanged onEarliestChanged)
    : label_(std::move(label)), onEarliestChanged_(std::move(onEarliestChanged)) {}

std::int64_t WorkItemQueue::nowMicros() {
    return g_get_monotonic_time();
}

// Standard heaps put the greatest element in front, so "later" must compare as greater to bring
// the earliest there. Of (due 100, sequence 7) and (due 100, sequence 9), the first comes out
// first.
bool WorkItemQueue::LaterFirst::operator()(const Item& a, const Item& b) const {
    return std::tie(a.dueMicros, a.sequence) > std::tie(b.dueMicros, b.sequence);
}

bool WorkItemQueue::post(std::int64_t delayMicros, Task task, TaskHandle handle) {
    return postAt(nowMicros() + std::max<std::int64_t>(delayMicros, 0), std::move(task), std::move(handle));
}

bool WorkItemQueue::postAt(std::int64_t dueMicros, Task task, TaskHandle handle) {
    std::vector<Task> discarded;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    if (state_ == State::closed) {
        discarded.push_back(std::move(task));
        return false;
    }
    // An item due before an earlier submission's item keeps its due time; the sequence only
    // orders items due at the same moment, so work posted for "now" stays first in, first out.
    heap_.push_back(Item{dueMicros, nextSequence_++, std::move(task), std::move(handle)});
    std::push_heap(heap_.begin(), heap_.end(), LaterFirst{});
    // The new item took the last number issued, so finding that number in front means it is now
    // the earliest. This is worked out before a purge can rearrange the heap.
    bool isEarliest = heap_.front().sequence == nextSequence_ - 1;
    if (heap_.size() >= purgeThreshold_) purgeCancelled(discarded);
    // Runs with mutex_ held.
    if (isEarliest && onEarliestChanged_) onEarliestChanged_(dueMicros);
    wakeWorkers_.notify_one();
    return true;
}

std::optional<Task> WorkItemQueue::waitForDue() {
    std::vector<Task> discarded;
    std::unique_lock lock(mutex_);
    while (true) {
        if (state_ == State::closed) return std::nullopt;
        dropCancelledTop(discarded);
        if (!discarded.empty()) {
            // The lock is released while the cancelled tasks are destroyed. The state and heap may
            // change meanwhile, so the loop starts again.
            lock.unlock();
            discarded.clear();
            lock.lock();
            continue;
        }
        if (heap_.empty()) {
            // An orphaned queue still runs what it holds, delayed items included; the worker that
            // finds it empty closes it and wakes the others so they return too.
            if (state_ == State::orphaned) {
                state_ = State::closed;
                wakeWorkers_.notify_all();
                return std::nullopt;
            }
            wakeWorkers_.wait(lock);
            continue;
        }
        std::int64_t wait = heap_.front().dueMicros - nowMicros();
        if (wait <= 0) return std::move(popTop().task);
        // Ends at the due time or at a notification, such as an earlier item or a close; either
        // way the loop checks everything afresh.
        wakeWorkers_.wait_for(lock, std::chrono::microseconds(wait));
    }
}

std::optional<Task> WorkItemQueue::popDue(std::int64_t now, std::uint64_t sequenceLimit) {
    std::vector<Task> discarded;
    std::lock_guard lock(mutex_);
    while (!heap_.empty()) {
        const Item& top = heap_.front();
        // With a limit of 12, item 11 may be taken and item 12 not. A caller that passes an
        // earlier nextSequence() value thus leaves newer work for its next round.
        if (top.dueMicros > now || top.sequence >= sequenceLimit) return std::nullopt;
        Item item = popTop();
        if (item.handle.isCancelled()) {
            discarded.push_back(std::move(item.task));
            continue;
        }
        return std::move(item.task);
    }
    return std::nullopt;
}

std::uint64_t WorkItemQueue::nextSequence() const {
    std::lock_guard lock(mutex_);
    return nextSequence_;
}

std::optional<std::int64_t> WorkItemQueue::earliestDue() const {
    std::lock_guard lock(mutex_);
    if (heap_.empty()) return std::nullopt;
    return heap_.front().dueMicros;
}

void WorkItemQueue::announceEarliest() {
    std::vector<Task> discarded;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    if (state_ == State::closed || !onEarliestChanged_) return;
    // Cancelled work in front would only wake the main loop for nothing.
    dropCancelledTop(discarded);
    // -1 tells the callback that nothing is pending.
    onEarliestChanged_(heap_.empty() ? -1 : heap_.front().dueMicros);
}

void WorkItemQueue::orphan() {
    std::lock_guard lock(mutex_);
    // A closed queue stays closed. Idle workers are woken so that one can notice an empty heap and
    // finish.
    if (state_ == State::open) state_ = State::orphaned;
    wakeWorkers_.notify_all();
}

void WorkItemQueue::close() {
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        state_ = State::closed;
        // Pending items are dropped without being run; the swap delays their destruction until the
        // lock is released.
        dropped.swap(heap_);
        wakeWorkers_.notify_all();
    }
}

bool WorkItemQueue::isClosed() const {
    std::lock_guard lock(mutex_);
    return state_ == State::closed;
}

std::size_t WorkItemQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    // Includes cancelled items that have not been removed yet.
    return heap_.size();
}

const WorkItemQueue* WorkItemQueue::current() {
    return tlsCurrent;
}

// Scopes may nest: each one restores the queue that was current before it, so they must end in
// reverse order on the same thread.
WorkItemQueue::CurrentScope::CurrentScope(const WorkItemQueue* queue) : previous_(tlsCurrent) {
    tlsCurrent = queue;
}
WorkItemQueue::CurrentScope::~CurrentScope() {
    tlsCurrent = previous_;
}

WorkItemQueue::Item WorkItemQueue::popTop() {
    std::pop_heap(heap_.begin(), heap_.end(), LaterFirst{});
    Item item = std::move(heap_.back());
    heap_.pop_back();
    return item;
}

void WorkItemQueue::dropCancelledTop(std::vector<Task>& discarded) {
    while (!heap_.empty() && heap_.front().handle.isCancelled()) discarded.push_back(popTop().task);
}

void WorkItemQueue::purgeCancelled(std::vector<Task>& discarded) {
    // Partitioning breaks the heap order, so it is rebuilt below. Sequence numbers preserve first
    // in, first out among equal due times.
    auto firstCancelled = std::partition(heap_.begin(), heap_.end(),
                                         [](const Item& item) { return !item.handle.isCancelled(); });
    for (auto it = firstCancelled; it != heap_.end(); ++it) discarded.push_back(std::move(it->task));
    heap_.erase(firstCancelled, heap_.end());
    std::make_heap(heap_.begin(), heap_.end(), LaterFirst{});
    // Doubling spreads the cost of a sweep over many posts: with 300 items left, the next one
    // comes at 600, or at the minimum if that is higher.
    purgeThreshold_ = std::max(kMinPurgeThreshold, heap_.size() * 2);
}

}  // namespace qvt::host
