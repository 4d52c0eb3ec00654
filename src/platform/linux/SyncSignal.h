// SyncSignal: lets a thread wait until a task handed to another queue has run or been dropped.
//
//   auto signal = std::make_shared<SyncSignal>();
//   queue.post([task, done = SyncSignal::completion(signal)] { task(); });
//   signal->wait();
//
// The completion token marks the signal done when the last copy of the closure holding it is
// destroyed: after the task ran, or when a shutting-down queue destroys it unrun. So a waiter is
// never left blocked on work that will not happen. Thread affinity: any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qvt::host {

class SyncSignal {
public:
    class Completion {
    public:
        explicit Completion(std::shared_ptr<SyncSignal> signal) : signal_(std::move(signal)) {}
        ~Completion() { signal_->markDone(); }
        Completion(const Completion&) = delete;
        Completion& operator=(const Completion&) = delete;

    private:
        std::shared_ptr<SyncSignal> signal_;
    };

    // A token to capture in the closure; shared so the closure stays copyable.
    static std::shared_ptr<Completion> completion(const std::shared_ptr<SyncSignal>& signal) {
        return std::make_shared<Completion>(signal);
    }

    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return isDone_; });
    }

private:
    void markDone() {
        std::lock_guard lock(mutex_);
        isDone_ = true;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool isDone_ = false;
};

}  // namespace qvt::host
