/*
 * Builds and owns the queues of the process, along with its clocks, timers and main loop. Worker
 * pools are recorded in one list under a mutex, so that ended ones can be joined when a new serial
 * queue is made and the rest at shutdown. Shutdown takes that list, closes the main queue, stops
 * the pools and then joins their threads, in that order. Timers are placed directly on the work
 * list behind the queue they are given.
 */
#include "platform/linux/HostRuntime.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "platform/Check.h"
#include "platform/linux/HostRepeatingTimer.h"

namespace qvt::host {

namespace {

const char* globalLabel(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::background: return "com.apple.root.background-qos";
        case QualityOfService::utility: return "com.apple.root.utility-qos";
        case QualityOfService::userInitiated: return "com.apple.root.user-initiated-qos";
        case QualityOfService::userInteractive: return "com.apple.root.user-interactive-qos";
    }
    // Reached by a level without a case of its own.
    return "com.apple.root.default-qos";
}

}  // namespace

HostRuntime::HostRuntime() : main_(std::make_unique<HostMainQueue>()) {}

HostRuntime::~HostRuntime() {
    shutdown();
}

std::shared_ptr<DispatchQueue> HostRuntime::makeSerialQueue(std::string label, QualityOfService qos) {
    // Threads of serial queues that were let go are collected here, so they do not pile up over a
    // long run.
    joinEndedPools();
    // A single thread is what makes the queue serial.
    return std::make_shared<HostWorkerQueue>(startPool(std::move(label), qos, 1),
                                             HostWorkerQueue::Kind::serial);
}

DispatchQueue& HostRuntime::globalQueue(QualityOfService qos) {
    std::lock_guard lock(mutex_);
    // Creates an empty entry on first use. The queue is held by pointer in the map, so the
    // returned reference stays good while the runtime lives.
    auto& queue = globals_[qos];
    if (!queue) {
        auto pool = std::make_shared<HostWorkerPool>(globalLabel(qos), qos, kGlobalQueueThreads);
        if (isShutDown_)
            pool->shutdown();
        else
            pools_.push_back(pool);
        queue = std::make_unique<HostWorkerQueue>(std::move(pool), HostWorkerQueue::Kind::concurrent);
    }
    return *queue;
}

std::shared_ptr<HostWorkerPool> HostRuntime::startPool(std::string label, QualityOfService qos, int threads) {
    // The pool is built before the lock is taken, so other callers do not wait for its threads to
    // start.
    auto pool = std::make_shared<HostWorkerPool>(std::move(label), qos, threads);
    std::lock_guard lock(mutex_);
    // A queue made after shutdown runs nothing; its threads end at once and its owner joins them.
    if (isShutDown_)
        pool->shutdown();
    else
        pools_.push_back(pool);
    return pool;
}

void HostRuntime::joinEndedPools() {
    std::vector<std::shared_ptr<HostWorkerPool>> ended;
    {
        std::lock_guard lock(mutex_);
        // Running pools move to the front and ended ones to the back; the order of the list
        // carries no meaning.
        auto firstEnded =
            std::partition(pools_.begin(), pools_.end(), [](const auto& pool) { return !pool->hasEnded(); });
        ended.assign(firstEnded, pools_.end());
        pools_.erase(firstEnded, pools_.end());
    }
    // Joined outside the lock, because a join can block.
    for (auto& pool : ended) pool->join();
}

std::unique_ptr<RepeatingTimer> HostRuntime::scheduleRepeating(DispatchQueue& queue, double interval, double,
                                                               Task task) {
    std::shared_ptr<WorkItemQueue> work;
    // The work list is not reached through DispatchQueue, so the concrete queue type has to be
    // found first.
    if (auto* main = dynamic_cast<HostMainQueue*>(&queue))
        work = main->work();
    else if (auto* worker = dynamic_cast<HostWorkerQueue*>(&queue))
        work = worker->work();
    QVT_CHECK(work != nullptr);  // a queue of another runtime
    return HostRepeatingTimer::start(std::move(work), interval, std::move(task));
}

double HostRuntime::wallClockNow() const {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

double HostRuntime::monotonicNow() const {
    // GLib counts in microseconds: 2500000 becomes 2.5 seconds.
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

std::string HostRuntime::makeUUID() {
    gchar* text = g_uuid_string_random();
    std::string uuid(text);
    g_free(text);
    // GLib writes lower-case hex digits, while Apple's UUID strings are upper case.
    std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) { return std::toupper(c); });
    return uuid;
}

std::optional<std::string> HostRuntime::environment(std::string_view name) const {
    // A string_view need not end in a null character, so a terminated copy is passed.
    const char* value = g_getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

int HostRuntime::processId() const {
    return static_cast<int>(getpid());
}

void HostRuntime::runMainLoop() {
    // The loop below clears the quit flag as it reads it, so one request ends one run and a later
    // run starts fresh.
    QVT_CHECK(main_->isMainThread());
    while (!isQuitRequested_.exchange(false)) g_main_context_iteration(nullptr, TRUE);
}

void HostRuntime::quitMainLoop() {
    // The flag is set before the wake-up, so a loop that was blocked finds it when it looks again.
    isQuitRequested_.store(true);
    g_main_context_wakeup(nullptr);
}

void HostRuntime::shutdown() {
    // A worker that called this would end up joining itself.
    QVT_CHECK(!HostWorkerPool::isWorkerThread());
    std::vector<std::shared_ptr<HostWorkerPool>> pools;
    {
        std::lock_guard lock(mutex_);
        // A second call returns at once, even while the first is still joining threads.
        if (isStopping_) return;
        isStopping_ = true;
        // Taking the list out lets the stopping and joining below run without the lock.
        pools.swap(pools_);
    }
    // The main queue closes first so a worker blocked in a sync onto it is released before the
    // workers are joined.
    main_->close();
    // Every pool is told to stop before the first join, so they wind down side by side.
    for (auto& pool : pools) pool->shutdown();
    isShutDown_ = true;
    for (auto& pool : pools) pool->join();
}

int HostRuntime::workerThreadCount() const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& pool : pools_) {
        // A pool counts with all its threads until it has ended: two serial queues and one global
        // queue give 1 + 1 + 4 = 6.
        if (!pool->hasEnded()) count += pool->threadCount();
    }
    return count;
}

}  // namespace qvt::host
