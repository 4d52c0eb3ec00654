/*
 * Repeats a task by keeping one delayed item at a time on a queue's work list: each firing runs
 * the task, works out the next due time and posts the next item. The timer object and the pending
 * item share one state, whose handle serves as the stop flag for both.
 */
#include "platform/linux/HostRepeatingTimer.h"

#include <cmath>

#include "platform/Check.h"

namespace qvt::host {

struct HostRepeatingTimer::State {
    // Weak: the pending firing, held by the work list, holds this state.
    std::weak_ptr<WorkItemQueue> work;
    std::int64_t intervalMicros;
    std::int64_t nextDueMicros;
    TaskHandle handle;
    Task task;
};

std::unique_ptr<HostRepeatingTimer> HostRepeatingTimer::start(std::shared_ptr<WorkItemQueue> work,
                                                              double intervalSeconds, Task task) {
    QVT_CHECK(intervalSeconds > 0);
    // 0.75 seconds gives 750000; an interval that rounds to 0 is raised to 1, so the due time
    // moves forward at each firing.
    auto interval = std::max<std::int64_t>(1, std::llround(intervalSeconds * 1e6));
    auto state = std::make_shared<State>(
        State{work, interval, WorkItemQueue::nowMicros() + interval, TaskHandle::make(), std::move(task)});
    arm(state);
    return std::unique_ptr<HostRepeatingTimer>(new HostRepeatingTimer(state));
}

HostRepeatingTimer::~HostRepeatingTimer() {
    cancel();
}

void HostRepeatingTimer::cancel() {
    state_->handle.cancel();
}

void HostRepeatingTimer::arm(const std::shared_ptr<State>& state) {
    // Only the queue's own thread re-arms, after a firing, so nextDueMicros needs no lock.
    auto work = state->work.lock();
    // The queue's work list is gone, so the chain of firings ends here.
    if (!work) return;
    work->postAt(
        state->nextDueMicros,
        [state] {
            if (state->handle.isCancelled()) return;
            state->task();
            // Checked again because the task itself, or another thread meanwhile, may have
            // cancelled the timer.
            if (state->handle.isCancelled()) return;
            std::int64_t now = WorkItemQueue::nowMicros();
            state->nextDueMicros += state->intervalMicros;
            // With an interval of 100 and a firing due at 1000: at 1150 the next stays 1100 and
            // runs late, but at 1250 it is more than an interval behind and moves to 1350.
            if (state->nextDueMicros <= now - state->intervalMicros)
                state->nextDueMicros = now + state->intervalMicros;
            arm(state);
        },
        state->handle);
}

}  // namespace qvt::host
