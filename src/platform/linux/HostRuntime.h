// HostRuntime: the runtime of the Linux host: the GLib main context of the main thread as the main
// queue, one thread per serial queue, a small pool per global queue, real clocks.
//
//   host::HostRuntime runtime;           // on the main thread
//   auto app = AppComposition::create({platform}); // schedules work on runtime.mainQueue()
//   signalHandler.onTerminate = [&] { runtime.quitMainLoop(); };
//   runtime.runMainLoop();               // until quitMainLoop
//   runtime.shutdown();                  // also done by the destructor
//
// Shutdown: `shutdown()` stops accepting work; work not yet started (on the main queue and on
// every worker queue, delayed work included) is destroyed without running, which also releases
// every thread blocked in `sync` on such work; each worker finishes the item it is running; then
// every worker thread is joined. Afterwards `async` and `asyncAfter` drop their task, `sync`
// returns without running it, new queues run nothing and timers never fire. Call it from the
// main thread (or any thread that is not one of the runtime's workers), never from a task.
//
// Clocks: wall clock from the system clock, monotonic clock from GLib's (CLOCK_MONOTONIC), which
// is also the clock of every due time. Thread affinity: any thread, except as noted.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Runtime.h"
#include "platform/linux/HostMainQueue.h"
#include "platform/linux/HostWorkerPool.h"
#include "platform/linux/HostWorkerQueue.h"

namespace qvt::host {

class HostRuntime final : public Runtime {
public:
    // Threads in each global queue's pool.
    static constexpr int kGlobalQueueThreads = 4;

    // Makes the calling thread the main thread.
    HostRuntime();
    ~HostRuntime() override;
    HostRuntime(const HostRuntime&) = delete;
    HostRuntime& operator=(const HostRuntime&) = delete;

    DispatchQueue& mainQueue() override { return *main_; }
    std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos) override;
    DispatchQueue& globalQueue(QualityOfService qos) override;
    std::unique_ptr<RepeatingTimer> scheduleRepeating(DispatchQueue& queue, double interval, double tolerance,
                                                      Task task) override;
    double wallClockNow() const override;
    double monotonicNow() const override;
    std::string makeUUID() override;
    std::optional<std::string> environment(std::string_view name) const override;
    int processId() const override;

    // Iterates the default main context on the main thread until quitMainLoop is called (from any
    // thread, before or during the run). Returns at once if a quit is already pending.
    void runMainLoop();
    void quitMainLoop();

    void shutdown();
    // True once shutdown has stopped accepting work and dropped what was pending (the workers
    // may still be finishing their running items).
    bool isShutDown() const { return isShutDown_.load(); }

    // Worker threads alive now (ended pools are joined when the next queue is made).
    int workerThreadCount() const;

private:
    std::shared_ptr<HostWorkerPool> startPool(std::string label, QualityOfService qos, int threads);
    void joinEndedPools();

    std::unique_ptr<HostMainQueue> main_;
    mutable std::mutex mutex_;  // guards pools_, globals_ and isStopping_
    std::vector<std::shared_ptr<HostWorkerPool>> pools_;
    std::map<QualityOfService, std::unique_ptr<HostWorkerQueue>> globals_;
    bool isStopping_ = false;
    std::atomic<bool> isShutDown_{false};
    std::atomic<bool> isQuitRequested_{false};
};

}  // namespace qvt::host
