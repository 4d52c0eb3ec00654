// SimChildProcesses: child programs of the simulated Mac, scripted by tests in virtual time.
//
//   mac.children.installProgram("/Applications/Helper", [](sim::SimChild& child, std::string_view line) {
//       child.output("{\"id\":\"...\"}\n", 0.05);   // answers 50 ms later
//   });
//   auto child = mac.children.spawn("/Applications/Helper", {}, queue, handlers);
//   mac.runtime.advance(0.05);
//   mac.children.running("/Applications/Helper")->exit(0);   // the child ends
//
// A program is a function called with each chunk written to the child's input (as written, not
// split into lines); it answers through the SimChild: output after a delay, exit, or nothing at
// all. Output and exit reach the handlers through their queue, in order. Writing to a child that
// has exited fails with "write_failed", as a broken pipe would.
// Thread affinity: any thread; programs run on the writer's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcesses.h"

namespace qvt::sim {

class SimChild {
public:
    virtual ~SimChild() = default;
    // The child writes `bytes` to its output `delay` seconds from now.
    virtual void output(std::string bytes, double delay = 0) = 0;
    // The child ends with this status `delay` seconds from now; its input closes at once.
    virtual void exit(int status, double delay = 0) = 0;
    virtual bool hasExited() const = 0;
    virtual int processId() const = 0;
};

class SimChildProcesses final : public ChildProcesses {
public:
    using Program = std::function<void(SimChild& child, std::string_view input)>;

    explicit SimChildProcesses(Runtime& runtime) : runtime_(runtime) {}

    bool isExecutableFile(const std::string& path) const override;
    Result<std::unique_ptr<ChildProcess>> spawn(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                DispatchQueue& handlerQueue,
                                                ChildProcessHandlers handlers) override;

    // ---- test controls ----
    void installProgram(std::string path, Program program);
    void removeProgram(const std::string& path);
    // While set, spawning the program fails with "launch_failed" (it stays executable).
    void failLaunches(const std::string& path, bool fail);
    // Children started so far, and the newest child of a program that has not exited.
    int spawnCount(const std::string& path) const;
    std::shared_ptr<SimChild> running(const std::string& path) const;

private:
    Runtime& runtime_;
    mutable std::mutex mutex_;
    std::map<std::string, Program> programs_;
    std::set<std::string> failing_;
    std::map<std::string, int> spawns_;
    std::map<std::string, std::weak_ptr<SimChild>> newest_;
    int nextProcessId_ = 7001;
};

}  // namespace qvt::sim
