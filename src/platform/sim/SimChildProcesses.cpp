/*
 * Imitates child processes with callbacks in place of real ones. Spawning looks up the program
 * installed at a path and ties it to a shared state, which the returned handle owns. Writes to the
 * handle run the program at once on the caller's thread, and the program answers through output
 * and exit, whose handlers run later on the handler queue. Queued tasks and the newest-child table
 * hold the state weakly, so neither keeps a child alive.
 */
#include "platform/sim/SimChildProcesses.h"

namespace qvt::sim {

namespace {

// The child's state, shared by the handle the parent holds and the tasks queued for it.
class SimChildState final : public SimChild, public std::enable_shared_from_this<SimChildState> {
public:
    SimChildState(DispatchQueue& queue, ChildProcessHandlers handlers, SimChildProcesses::Program program,
                  int pid)
        : queue_(queue), handlers_(std::move(handlers)), program_(std::move(program)), pid_(pid) {}

    void output(std::string bytes, double delay) override {
        // A weak reference lets pending output vanish with the child. shared_from_this requires
        // the state to be owned by a shared_ptr already, as spawn arranges.
        std::weak_ptr<SimChildState> weak = shared_from_this();
        queue_.asyncAfter(delay, [weak, bytes = std::move(bytes)] {
            auto self = weak.lock();
            // Output is dropped once the exit has been reported, not once it has been requested.
            // After exit(0, 2), output due at 1 still arrives and output due at 3 does not.
            if (self && !self->reported_ && self->handlers_.onOutput) self->handlers_.onOutput(bytes);
        });
    }

    void exit(int status, double delay) override {
        {
            std::lock_guard lock(mutex_);
            // The first exit wins: a kill after exit(0, 5) changes neither the status nor the
            // delay.
            if (exited_) return;
            // Set when the exit is requested, so writes fail and hasExited answers true even while
            // the report is still waiting out its delay.
            exited_ = true;
        }
        std::weak_ptr<SimChildState> weak = shared_from_this();
        queue_.asyncAfter(delay, [weak, status] {
            auto self = weak.lock();
            if (!self || self->reported_) return;
            self->reported_ = true;
            if (self->handlers_.onExit) self->handlers_.onExit(status);
        });
    }

    bool hasExited() const override {
        std::lock_guard lock(mutex_);
        return exited_;
    }
    int processId() const override { return pid_; }

    Result<void> write(std::string_view bytes) {
        if (hasExited()) return makeError("write_failed", "Broken pipe");
        // Called without the mutex, since the program may call exit, which locks it.
        program_(*this, bytes);
        return {};
    }

private:
    DispatchQueue& queue_;
    ChildProcessHandlers handlers_;
    SimChildProcesses::Program program_;
    int pid_;
    mutable std::mutex mutex_;
    bool exited_ = false;
    bool reported_ = false;  // touched on the handler queue only
};

class SimChildHandle final : public ChildProcess {
public:
    explicit SimChildHandle(std::shared_ptr<SimChildState> state) : state_(std::move(state)) {}
    // Uses the shell's convention of 128 plus the signal number: 143 here for SIGTERM, 137 in kill
    // for SIGKILL. The queued report finds the state gone unless someone else, such as a caller of
    // running, still holds it.
    ~SimChildHandle() override { state_->exit(128 + 15, 0); }

    int processId() const override { return state_->processId(); }
    Result<void> write(std::string_view bytes) override { return state_->write(bytes); }
    void kill() override { state_->exit(128 + 9, 0); }

private:
    std::shared_ptr<SimChildState> state_;
};

}  // namespace

bool SimChildProcesses::isExecutableFile(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return programs_.count(path) > 0;
}

Result<std::unique_ptr<ChildProcess>> SimChildProcesses::spawn(const std::string& path,
                                                               const std::vector<std::string>& /*arguments*/,
                                                               DispatchQueue& handlerQueue,
                                                               ChildProcessHandlers handlers) {
    std::lock_guard lock(mutex_);
    auto program = programs_.find(path);
    if (program == programs_.end()) return makeError("launch_failed", path + ": No such file or directory");
    if (failing_.count(path)) return makeError("launch_failed", path + ": Resource temporarily unavailable");
    auto state =
        std::make_shared<SimChildState>(handlerQueue, std::move(handlers), program->second, nextProcessId_++);
    ++spawns_[path];
    newest_[path] = state;
    return std::unique_ptr<ChildProcess>(std::make_unique<SimChildHandle>(state));
}

void SimChildProcesses::installProgram(std::string path, Program program) {
    std::lock_guard lock(mutex_);
    programs_[std::move(path)] = std::move(program);
}

void SimChildProcesses::removeProgram(const std::string& path) {
    std::lock_guard lock(mutex_);
    programs_.erase(path);
}

void SimChildProcesses::failLaunches(const std::string& path, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail)
        failing_.insert(path);
    else
        failing_.erase(path);
}

int SimChildProcesses::spawnCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = spawns_.find(path);
    return it == spawns_.end() ? 0 : it->second;
}

std::shared_ptr<SimChild> SimChildProcesses::running(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Only the newest child of a path is considered; if it has exited, the answer is null even
    // when an older one is still going.
    auto it = newest_.find(path);
    if (it == newest_.end()) return nullptr;
    auto child = it->second.lock();
    return child && !child->hasExited() ? child : nullptr;
}

}  // namespace qvt::sim
