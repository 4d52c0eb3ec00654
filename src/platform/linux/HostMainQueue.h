// HostMainQueue: the main queue on the host, run by the GLib main context of the main thread.
//
//   runtime.mainQueue().async([] { updatePanels(); });   // from any thread
//
// Work waits in a WorkItemQueue; a GSource attached to the default main context is made ready for
// the earliest due time (g_source_set_ready_time, which wakes the context from any thread), and
// its dispatch runs the work that is due. Each dispatch runs only work posted before it began, so
// a task that keeps posting cannot starve the rest of the main loop. Whatever iterates the
// default context (HostRuntime::runMainLoop, gtk_main, a test pumping it) runs the queue.
//
// `sync` from the main thread runs the task inline; from another thread it waits until the main
// loop has run it. After `close` (shutdown) work is dropped and `sync` returns without running.
// Thread affinity: any thread; tasks run on the main thread.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/Runtime.h"
#include "platform/linux/WorkItemQueue.h"

typedef struct _GSource GSource;

namespace qvt::host {

class HostMainQueue final : public DispatchQueue {
public:
    // Attaches to the default main context; the calling thread is the main thread.
    HostMainQueue();
    ~HostMainQueue() override;
    HostMainQueue(const HostMainQueue&) = delete;
    HostMainQueue& operator=(const HostMainQueue&) = delete;

    const std::string& label() const override { return work_->label(); }
    void async(Task task) override;
    void sync(Task task) override;
    TaskHandle asyncAfter(double seconds, Task task) override;
    bool isCurrent() const override;

    const std::shared_ptr<WorkItemQueue>& work() const { return work_; }
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Drops pending work and detaches from the main context; later work is dropped.
    void close();

    // The GSource's dispatch function (a C callback; not for other callers).
    static int dispatchSource(GSource* source, int (*callback)(void*), void* userData);

private:
    struct Source;
    void runDueWork();

    std::thread::id mainThread_;
    GSource* source_ = nullptr;
    std::shared_ptr<WorkItemQueue> work_;
};

}  // namespace qvt::host
