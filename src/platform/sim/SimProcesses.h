// SimProcesses: the simulated Mac's system tools, run as if they were child processes.
//
//   sim::SimProcesses processes;
//   processes.installTool("/usr/bin/true", [](const auto&) { return ProcessOutput{}; });
//   processes.failLaunches("/usr/bin/true", true);   // the next launches fail to start
//
// A tool is a function of its arguments that acts on the simulated machine and returns what the
// child would have printed and its exit status. It runs inline on the caller's thread, so its
// effect is visible as soon as `launch` or `run` returns. A path without a tool is not executable.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace qvt::sim {

class SimProcesses final : public Processes {
public:
    using Tool = std::function<Result<ProcessOutput>(const std::vector<std::string>& arguments)>;

    struct Invocation {
        std::string path;
        std::vector<std::string> arguments;
        bool waited;  // run (true) or launch (false)
        bool operator==(const Invocation&) const = default;
    };

    bool isExecutableFile(const std::string& path) const override;
    Result<void> launch(const std::string& path, const std::vector<std::string>& arguments) override;
    Result<ProcessOutput> run(const std::string& path, const std::vector<std::string>& arguments,
                              double deadlineSeconds) override;

    // ---- controls ----
    void installTool(std::string path, Tool tool);
    void removeTool(const std::string& path);
    // While set, starting the tool fails with "launch_failed" (the tool stays executable).
    void failLaunches(const std::string& path, bool fail);
    // Every start attempt that got past the executable check, in order, failed ones included.
    std::vector<Invocation> invocations() const;

private:
    Result<ProcessOutput> start(const std::string& path, const std::vector<std::string>& arguments,
                                bool waited);

    mutable std::mutex mutex_;
    std::map<std::string, Tool> tools_;
    std::set<std::string> failing_;
    std::vector<Invocation> invocations_;
};

}  // namespace qvt::sim
