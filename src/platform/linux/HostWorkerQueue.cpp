/*
 * Posts tasks to the work queue shared with the pool's threads; sync on a concurrent queue instead
 * runs in the caller, and destroying the queue orphans the pool.
 */
#include "platform/linux/HostWorkerQueue.h"

#include <cmath>

#include "platform/Check.h"
#include "platform/linux/SyncSignal.h"

namespace qvt::host {

HostWorkerQueue::HostWorkerQueue(std::shared_ptr<HostWorkerPool> pool, Kind kind)
    : pool_(std::move(pool)), kind_(kind) {}

HostWorkerQueue::~HostWorkerQueue() {
    pool_->orphan();
}

void HostWorkerQueue::async(Task task) {
    work()->post(0, std::move(task), {});
}

void HostWorkerQueue::sync(Task task) {
    if (kind_ == Kind::concurrent) {
        if (work()->isClosed()) return;
        WorkItemQueue::CurrentScope scope(work().get());
        task();
        return;
    }
    // Waiting for this queue from its own thread can never end.
    QVT_CHECK(!isCurrent());
    auto signal = std::make_shared<SyncSignal>();
    // The closure holds completion but makes no call to it, so the wait is tied to the closure's
    // lifetime and not to a step after task().
    bool posted = work()->post(
        0, [task = std::move(task), completion = SyncSignal::completion(signal)] { task(); }, {});
    if (posted) signal->wait();
}

TaskHandle HostWorkerQueue::asyncAfter(double seconds, Task task) {
    auto handle = TaskHandle::make();
    // Whole microseconds: 0.25 s gives 250000, while zero, negative and NaN delays give 0.
    auto delay = seconds > 0 ? static_cast<std::int64_t>(std::llround(seconds * 1e6)) : 0;
    work()->post(delay, handle.guard(std::move(task)), handle);
    return handle;
}

bool HostWorkerQueue::isCurrent() const {
    return WorkItemQueue::current() == work().get();
}

}  // namespace qvt::host
