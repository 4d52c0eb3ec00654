// HostWorkerPool: the threads that run one worker queue's work: one for a serial queue, a few for
// a global (concurrent) queue.
//
//   auto pool = std::make_shared<HostWorkerPool>("com.quorvantile.macos.search.docs",
//                                                QualityOfService::utility, 1);
//   pool->work()->post(0, task, {});
//   pool->shutdown();   // drop pending work, let running items finish
//   pool->join();
//
// The threads are never detached. A pool is joined by HostRuntime, at shutdown or, once its
// threads have ended on their own (an orphaned serial queue that ran out of work), when the
// runtime next makes a queue; joining never happens on one of the pool's own threads.
// Threads lower their scheduling priority for background and utility work.
// Thread affinity: any thread, except that `join` must not run on one of the pool's threads.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Runtime.h"
#include "platform/linux/WorkItemQueue.h"

namespace qvt::host {

class HostWorkerPool {
public:
    HostWorkerPool(std::string label, QualityOfService qos, int threadCount);
    ~HostWorkerPool();
    HostWorkerPool(const HostWorkerPool&) = delete;
    HostWorkerPool& operator=(const HostWorkerPool&) = delete;

    const std::shared_ptr<WorkItemQueue>& work() const { return work_; }
    int threadCount() const { return static_cast<int>(threads_.size()); }

    // No one can submit work any more: run what is pending, then end the threads.
    void orphan() { work_->orphan(); }
    // Drop pending work; each thread ends after the item it is running.
    void shutdown() { work_->close(); }
    // True once every thread has left its loop (joining is then immediate).
    bool hasEnded() const { return endedThreads_.load() == threadCount(); }
    void join();

    // True on a thread of any pool.
    static bool isWorkerThread();

private:
    void runThread(QualityOfService qos);

    std::shared_ptr<WorkItemQueue> work_;
    std::vector<std::thread> threads_;
    std::atomic<int> endedThreads_{0};
};

}  // namespace qvt::host
