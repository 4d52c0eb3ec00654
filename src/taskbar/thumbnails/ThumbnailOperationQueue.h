// ThumbnailOperationQueue: runs asynchronous operations on a shared queue, at most a few at once,
// in the order they were added, and cancels the ones that have not started.
//
//   auto queue = ThumbnailOperationQueue::create(runtime.globalQueue(QualityOfService::userInitiated), 2);
//   queue->add([](ThumbnailOperationQueue::Done done) { startCapture(std::move(done)); });
//   queue->cancelAllOperations();    // pending ones never start; running ones finish on their own
//
// An operation counts as running from its start until it calls its `done` (once; later calls do
// nothing). Dropping `done` uncalled also ends it, so an operation that loses its owner cannot hold
// a place for ever. Thread affinity: any thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Runtime.h"

namespace qvt {

class ThumbnailOperationQueue : public std::enable_shared_from_this<ThumbnailOperationQueue> {
public:
    // Ends the operation it was handed to; copies share one end.
    class Done {
    public:
        Done() = default;
        void operator()() const;

    private:
        friend class ThumbnailOperationQueue;
        struct Token;
        explicit Done(std::shared_ptr<Token> token) : token_(std::move(token)) {}
        std::shared_ptr<Token> token_;
    };
    using Operation = std::function<void(Done done)>;

    static std::shared_ptr<ThumbnailOperationQueue> create(DispatchQueue& queue, int maxConcurrentOperations);

    void add(Operation operation);
    void cancelAllOperations();

    int pendingCount() const;
    int runningCount() const;

private:
    ThumbnailOperationQueue(DispatchQueue& queue, int maxConcurrentOperations)
        : queue_(queue), maxConcurrent_(maxConcurrentOperations) {}
    void startReady();
    void finished();

    DispatchQueue& queue_;
    const int maxConcurrent_;
    mutable std::mutex mutex_;
    std::deque<Operation> pending_;
    int running_ = 0;
};

}  // namespace qvt
