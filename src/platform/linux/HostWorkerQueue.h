// HostWorkerQueue: a serial or global queue on the host, backed by a HostWorkerPool.
//
//   auto queue = runtime.makeSerialQueue("com.quorvantile.macos.search.docs", QualityOfService::utility);
//   queue->async([] { ... });          // runs on the queue's own thread, in submission order
//
// A serial queue has one thread of its own and runs its work one item at a time in due-time,
// then submission, order. `sync` waits until the work before it and the task itself have run;
// calling it from the queue's own thread would wait forever, so it stops the process instead.
// A global queue's `sync` runs the task on the calling thread, as concurrent queues may.
//
// Releasing the last holder of a serial queue does not cancel its work: what was submitted still
// runs (delayed work when it comes due, cancelled work never), then the thread ends. After the
// runtime shuts down, work submitted is dropped and `sync` returns without running the task.
// Thread affinity: any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/Runtime.h"
#include "platform/linux/HostWorkerPool.h"

namespace qvt::host {

class HostWorkerQueue final : public DispatchQueue {
public:
    enum class Kind { serial, concurrent };

    HostWorkerQueue(std::shared_ptr<HostWorkerPool> pool, Kind kind);
    ~HostWorkerQueue() override;
    HostWorkerQueue(const HostWorkerQueue&) = delete;
    HostWorkerQueue& operator=(const HostWorkerQueue&) = delete;

    const std::string& label() const override { return pool_->work()->label(); }
    void async(Task task) override;
    void sync(Task task) override;
    TaskHandle asyncAfter(double seconds, Task task) override;
    bool isCurrent() const override;

    const std::shared_ptr<WorkItemQueue>& work() const { return pool_->work(); }

private:
    std::shared_ptr<HostWorkerPool> pool_;
    Kind kind_;
};

}  // namespace qvt::host
