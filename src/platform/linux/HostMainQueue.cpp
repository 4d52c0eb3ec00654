/*
 * Runs queued tasks on the main thread by tying a work list to a GLib source. Posting moves the
 * source's ready time to the earliest due item, the main context then dispatches the source, and
 * the dispatch runs what is due before setting the ready time for the rest. Closing ends both the
 * list and the source.
 */
#include "platform/linux/HostMainQueue.h"

#include <glib.h>

#include <cmath>

#include "platform/linux/SyncSignal.h"

namespace qvt::host {

struct HostMainQueue::Source {
    // Must stay the first member: GLib allocates the whole struct, and its GSource pointer is cast
    // back to Source.
    GSource base;
    HostMainQueue* queue;
};

namespace {

GSourceFuncs sourceFuncs = {
    nullptr,  // prepare: readiness comes from the ready time alone
    nullptr,  // check
    [](GSource* source, GSourceFunc callback, gpointer userData) -> gboolean {
        return HostMainQueue::dispatchSource(source, reinterpret_cast<int (*)(void*)>(callback), userData);
    },
    nullptr,  // finalize
    nullptr,
    nullptr,
};

std::int64_t toMicros(double seconds) {
    // 0.25 seconds gives 250000; zero, negative and NaN delays give 0, which means due now.
    return seconds > 0 ? static_cast<std::int64_t>(std::llround(seconds * 1e6)) : 0;
}

}  // namespace

HostMainQueue::HostMainQueue() : mainThread_(std::this_thread::get_id()) {
    source_ = g_source_new(&sourceFuncs, sizeof(Source));
    reinterpret_cast<Source*>(source_)->queue = this;
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    g_source_set_name(source_, "com.apple.main-thread");
    GSource* source = source_;
    // The ready time is set under the work queue's lock, so it always matches the earliest item.
    work_ = std::make_shared<WorkItemQueue>("com.apple.main-thread", [source](std::int64_t dueMicros) {
        // A negative due time switches the source off, and a due time already reached becomes 0,
        // which GLib treats as ready at once.
        if (dueMicros < 0)
            g_source_set_ready_time(source, -1);
        else
            g_source_set_ready_time(source, dueMicros <= WorkItemQueue::nowMicros() ? 0 : dueMicros);
    });
    g_source_attach(source_, nullptr);
}

HostMainQueue::~HostMainQueue() {
    close();
    g_source_unref(source_);
}

void HostMainQueue::async(Task task) {
    work_->post(0, std::move(task), {});
}

void HostMainQueue::sync(Task task) {
    // Waiting here for the main loop would deadlock, since this thread is the one that runs it.
    if (isMainThread()) {
        task();
        return;
    }
    auto signal = std::make_shared<SyncSignal>();
    // The completion travels inside the closure, so the waiter is released when the closure is
    // destroyed, whether it ran or was dropped by close.
    bool posted =
        work_->post(0, [task = std::move(task), completion = SyncSignal::completion(signal)] { task(); }, {});
    if (posted) signal->wait();
}

TaskHandle HostMainQueue::asyncAfter(double seconds, Task task) {
    auto handle = TaskHandle::make();
    work_->post(toMicros(seconds), handle.guard(std::move(task)), handle);
    return handle;
}

bool HostMainQueue::isCurrent() const {
    return isMainThread();
}

void HostMainQueue::close() {
    if (work_->isClosed()) return;
    work_->close();
    // This only detaches the source; the reference held here keeps its memory until the
    // destructor.
    g_source_destroy(source_);
}

int HostMainQueue::dispatchSource(GSource* source, int (*)(void*), void*) {
    reinterpret_cast<Source*>(source)->queue->runDueWork();
    return G_SOURCE_CONTINUE;
}

void HostMainQueue::runDueWork() {
    // Both bounds are fixed before the loop. With a limit of 10, a task posted by a running task
    // gets number 10 or higher and waits for the next dispatch.
    std::uint64_t limit = work_->nextSequence();
    std::int64_t now = WorkItemQueue::nowMicros();
    while (auto task = work_->popDue(now, limit)) {
        WorkItemQueue::CurrentScope scope(work_.get());
        (*task)();
    }
    // A ready time left in the past would make the context dispatch again on every iteration.
    work_->announceEarliest();
}

}  // namespace qvt::host
