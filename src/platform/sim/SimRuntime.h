// SimRuntime: the deterministic runtime of the simulated Mac, in virtual time.
//
//   sim::SimRuntime runtime;
//   provider.start();            // schedules a 0.75 s poll
//   runtime.advance(0.75);       // runs exactly the work due by then, in order
//   runtime.runUntilIdle();      // runs whatever is due now, including work that work posts
//
// Every queue runs on the test's thread. Pending work runs in due-time order, ties in submission
// order, which is also each serial queue's order. Work may be submitted from any thread (code under
// test posts from its own threads, as it would to real queues) but runs on the test's thread.
// Nothing runs until the test advances or drains; `sync` runs its task inline. The main queue counts
// as current whenever no other queue is running, since the test's thread plays the main thread.
//
// Driven from outside (the running shell drives it from the host's main loop), it follows a clock
// and reports when work is scheduled earlier than anything pending, so the driver can sleep until
// the next item is due instead of polling:
//
//   runtime.followClock([&host, origin] { return host.monotonicNow() - origin; });
//   runtime.setOnEarliestChanged([](double due) { /* wake the driver for `due` */ });
//   if (auto due = runtime.nextDue()) /* arm a host timer for *due */;
//   runtime.runUntilIdle();   // when the host timer fires
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Runtime.h"

namespace qvt::sim {

class SimRuntime final : public Runtime {
public:
    // `wallClockStart` is the wall-clock reading at virtual time 0 (seconds since 1970).
    explicit SimRuntime(double wallClockStart = 1'800'000'000.0);
    ~SimRuntime() override;

    DispatchQueue& mainQueue() override;
    std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label, QualityOfService qos) override;
    DispatchQueue& globalQueue(QualityOfService qos) override;
    std::unique_ptr<RepeatingTimer> scheduleRepeating(DispatchQueue& queue, double interval, double tolerance,
                                                      Task task) override;
    double wallClockNow() const override { return wallClockStart_ + now() + wallClockOffset_; }
    double monotonicNow() const override { return now(); }
    std::string makeUUID() override;
    std::optional<std::string> environment(std::string_view name) const override;
    int processId() const override { return 4242; }

    // ---- test controls ----
    // Moves virtual time forward by `seconds`, running every task that falls due on the way.
    void advance(double seconds);
    // Runs every task due at the current time, including tasks those tasks post for now.
    void runUntilIdle();
    // Virtual seconds since the runtime was made (while a clock is followed, at least its reading).
    double now() const;
    // Moves only the wall clock (a user changing the date), not virtual time.
    void shiftWallClock(double seconds) { wallClockOffset_ += seconds; }
    void setEnvironment(std::string name, std::string value) {
        environment_[std::move(name)] = std::move(value);
    }
    void unsetEnvironment(const std::string& name) { environment_.erase(name); }
    // Work not yet run (cancelled work that has not come due is still counted).
    std::size_t pendingTaskCount() const {
        std::lock_guard lock(pendingMutex_);
        return pending_.size();
    }

    // ---- driving from outside ----
    // Lets virtual time follow `clock` (seconds on the same scale as now(), never going back): the
    // runtime then reads the time, schedules from it and drains up to it as if it were its own,
    // and advancing moves on from it. Work that falls due as the clock moves runs only when the
    // runtime is drained. The clock may be called from any thread that schedules work, and must
    // not call back into this runtime. An empty function stops following.
    void followClock(std::function<double()> clock);
    // Called, on whichever thread schedules it, whenever newly scheduled work becomes the earliest
    // pending item (posted work counts, due now); `due` is its virtual time. Never called while
    // the runtime's lock is held, so it may schedule or read here; an empty function removes it.
    using OnEarliestChanged = std::function<void(double due)>;
    void setOnEarliestChanged(OnEarliestChanged onEarliestChanged);
    // The virtual time at which the earliest pending work not yet cancelled is due, if any.
    std::optional<double> nextDue() const;

    // The labels of the serial queues made so far, in order.
    const std::vector<std::string>& queueLabels() const { return queueLabels_; }
    // The intervals and tolerances of the repeating timers scheduled so far.
    struct TimerRecord {
        std::string queueLabel;
        double interval;
        double tolerance;
    };
    const std::vector<TimerRecord>& timerRecords() const { return timerRecords_; }
    // How many work items have run on the queue so far: the times a host thread would have woken
    // for it.
    std::size_t workItemsRun(const DispatchQueue& queue) const;

    class Queue;

private:
    friend class Queue;
    struct Item {
        std::int64_t due;  // virtual nanoseconds, so sums of delays stay exact
        std::uint64_t sequence;
        const Queue* queue;
        Task task;
        TaskHandle handle;  // set for delayed and repeating work, which may be cancelled
    };
    struct ItemOrder {
        bool operator()(const Item& a, const Item& b) const {
            return std::tie(a.due, a.sequence) < std::tie(b.due, b.sequence);
        }
    };

    void post(const Queue* queue, double delay, Task task, TaskHandle handle = {});
    void armRepeating(const Queue* queue, double interval, TaskHandle handle, std::shared_ptr<Task> task);
    void runInline(const Queue* queue, const Task& task);
    bool runNextDueBy(std::optional<std::int64_t> limit);
    std::int64_t currentNanosLocked() const;
    static std::int64_t toNanos(double seconds);

    double wallClockStart_;
    double wallClockOffset_ = 0;
    std::int64_t nowNanos_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t nextUUID_ = 1;
    // Guards pending_, nextSequence_, nowNanos_, clock_, onEarliestChanged_ and workItemsRun_ against
    // posting threads.
    mutable std::mutex pendingMutex_;
    std::multiset<Item, ItemOrder> pending_;
    std::function<double()> clock_;
    std::shared_ptr<const OnEarliestChanged> onEarliestChanged_;
    const Queue* current_ = nullptr;
    bool draining_ = false;
    std::unique_ptr<Queue> main_;
    std::map<QualityOfService, std::unique_ptr<Queue>> globals_;
    std::map<std::string, std::string, std::less<>> environment_;
    std::vector<std::string> queueLabels_;
    std::vector<TimerRecord> timerRecords_;
    std::map<const DispatchQueue*, std::size_t> workItemsRun_;
};

}  // namespace qvt::sim
