// HostRepeatingTimer: a repeating timer on a host queue (main or worker).
//
//   auto timer = HostRepeatingTimer::start(queue.work(), 0.75, [this] { poll(); });
//   timer.reset();   // stops it; a firing already running on another thread still finishes
//
// Firings are delayed work on the queue, so they interleave with the queue's other work in due
// order. Each firing is due one interval after the previous one was due (no drift); when the queue
// fell behind by more than an interval, the missed firings are skipped rather than run in a burst.
// The platform's tolerance is accepted and not used: firing on time is within any tolerance.
// The timer refers to the queue's work list, not the queue, so it is safe after the queue's last
// holder let go. Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Runtime.h"
#include "platform/linux/WorkItemQueue.h"

namespace qvt::host {

class HostRepeatingTimer final : public RepeatingTimer {
public:
    static std::unique_ptr<HostRepeatingTimer> start(std::shared_ptr<WorkItemQueue> work,
                                                     double intervalSeconds, Task task);
    ~HostRepeatingTimer() override;
    void cancel() override;

private:
    struct State;
    explicit HostRepeatingTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static void arm(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace qvt::host
