/*
 * Limits how many operations are in flight on a dispatch queue, starting waiting ones in the order
 * they were added. Adding an operation and finishing one both lead to the same start step, which
 * fills free slots under the mutex and dispatches outside it. A slot stays taken until the
 * operation's completion token ends, which may be long after the operation itself has returned.
 */
#include "taskbar/thumbnails/ThumbnailOperationQueue.h"

#include <atomic>
#include <utility>
#include <vector>

namespace qvt {

struct ThumbnailOperationQueue::Done::Token {
    std::weak_ptr<ThumbnailOperationQueue> queue;
    std::atomic<bool> ended{false};

    void end() {
        // The exchange lets one caller through, so repeated calls and the destructor free the slot
        // once.
        if (ended.exchange(true)) return;
        if (auto owner = queue.lock()) owner->finished();
    }
    // Dropping the last copy of an uncalled Done still frees the slot.
    ~Token() { end(); }
};

void ThumbnailOperationQueue::Done::operator()() const {
    if (token_) token_->end();
}

std::shared_ptr<ThumbnailOperationQueue> ThumbnailOperationQueue::create(DispatchQueue& queue,
                                                                         int maxConcurrentOperations) {
    return std::shared_ptr<ThumbnailOperationQueue>(
        new ThumbnailOperationQueue(queue, maxConcurrentOperations < 1 ? 1 : maxConcurrentOperations));
}

void ThumbnailOperationQueue::add(Operation operation) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(operation));
    }
    startReady();
}

void ThumbnailOperationQueue::cancelAllOperations() {
    // Declared outside the locked block, so the dropped operations and their captures are
    // destroyed after the mutex is released.
    std::deque<Operation> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
    }
}

int ThumbnailOperationQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(pending_.size());
}

int ThumbnailOperationQueue::runningCount() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void ThumbnailOperationQueue::finished() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    startReady();
}

void ThumbnailOperationQueue::startReady() {
    std::vector<Operation> starting;
    {
        std::lock_guard lock(mutex_);
        while (running_ < maxConcurrent_ && !pending_.empty()) {
            starting.push_back(std::move(pending_.front()));
            pending_.pop_front();
            // Counted here, before dispatch, so concurrent callers cannot overfill the limit.
            ++running_;
        }
    }
    for (Operation& operation : starting) {
        auto token = std::make_shared<Done::Token>();
        // Held weakly, so an unfinished operation does not keep this queue alive.
        token->queue = weak_from_this();
        queue_.async([operation = std::move(operation), done = Done(std::move(token))]() mutable {
            operation(std::move(done));
        });
    }
}

}  // namespace qvt
