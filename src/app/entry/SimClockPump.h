// SimClockPump: lets the simulated Mac's clock follow this machine's, so its timers fire in real
// time while the shell runs.
//
//   sim::SimMac mac;
//   auto pump = SimClockPump::create(hostRuntime, mac.runtime);   // runs mac.runtime's work when due
//
// The simulated runtime runs its work only when drained; in the running shell nothing else drains
// it. The pump does, on the host's main queue, so simulated work runs on the main thread like the
// rest of the shell's main-queue work. Virtual time follows the host's monotonic clock at all
// times, so work scheduled after a long quiet spell is due as far ahead as it asked.
//
// An idle shell must not wake for nothing, so the pump holds one host timer, armed for the next
// virtual item that is due, and none when nothing is pending. The simulated runtime reports work
// scheduled earlier than that (work posted for now included): on the main thread the pump re-arms
// at once; from another thread it asks the main queue to run the due work. Destroying the pump
// cancels its timer and stops both. Thread affinity: main queue only, except as noted.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Runtime.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {

class SimClockPump : public std::enable_shared_from_this<SimClockPump> {
public:
    static std::shared_ptr<SimClockPump> create(Runtime& host, sim::SimRuntime& simulated) {
        auto pump = std::shared_ptr<SimClockPump>(new SimClockPump(host, simulated));
        pump->start();
        return pump;
    }

    ~SimClockPump() {
        simulated_.setOnEarliestChanged({});
        simulated_.followClock({});
    }
    SimClockPump(const SimClockPump&) = delete;
    SimClockPump& operator=(const SimClockPump&) = delete;

private:
    SimClockPump(Runtime& host, sim::SimRuntime& simulated) : host_(host), simulated_(simulated) {}

    void start() {
        double offset = host_.monotonicNow() - simulated_.now();
        simulated_.followClock([&host = host_, offset] { return host.monotonicNow() - offset; });
        simulated_.setOnEarliestChanged([weak = weak_from_this()](double due) {
            if (auto self = weak.lock()) self->onEarliestChanged(due);
        });
        arm();
    }

    // Any thread: the simulated runtime has new work due at `due`, earlier than anything it had.
    void onEarliestChanged(double due) {
        {
            std::lock_guard lock(mutex_);
            // A running pump arms for whatever is pending once it has drained.
            if (isPumping_ || (lookAt_ && *lookAt_ <= due)) return;
            lookAt_ = due;
        }
        if (host_.mainQueue().isCurrent()) {
            arm();
            return;
        }
        host_.mainQueue().async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->pump();
        });
    }

    void pump() {
        {
            std::lock_guard lock(mutex_);
            // Simulated work that spins a nested main loop must not drain the runtime again.
            if (isPumping_) return;
            isPumping_ = true;
        }
        simulated_.runUntilIdle();
        arm();
    }

    // Ends a pump, if one ran, and arms the timer for the next due item. Clearing the flag and
    // reading the next due time under one lock means that work scheduled meanwhile is either
    // seen here or reported to onEarliestChanged afterwards.
    void arm() {
        std::optional<double> due;
        {
            std::lock_guard lock(mutex_);
            isPumping_ = false;
            due = simulated_.nextDue();
            lookAt_ = due;
        }
        if (!due) {
            wake_.cancel();
            armedFor_.reset();
            return;
        }
        if (armedFor_ == due && wake_.isPending()) return;
        armedFor_ = due;
        wake_ =
            host_.mainQueue().asyncAfter(std::max(0.0, *due - simulated_.now()), [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->onWake();
            });
    }

    void onWake() {
        armedFor_.reset();
        pump();
    }

    Runtime& host_;
    sim::SimRuntime& simulated_;
    std::mutex mutex_;  // guards isPumping_ and lookAt_, which the simulated side reads from any thread
    bool isPumping_ = false;
    std::optional<double> lookAt_;    // the earliest virtual time the pump will look again
    std::optional<double> armedFor_;  // the virtual due time wake_ is armed for
    ScopedTask wake_;
};

}  // namespace qvt
