// RoutingProcesses: one Processes port over the simulated Mac's system tools and this machine's.
//
//   RoutingProcesses processes(mac.processes, posixProcesses);
//   processes.launch("/usr/bin/killall", {"Dock"});   // the simulated Mac's killall restarts its Dock
//
// A tool the simulated Mac has ("/usr/bin/killall", "/usr/bin/open", ...) runs there, since what it
// acts on (the Dock, the workspace) is simulated; any other path runs on this machine. This keeps a
// macOS tool from ever reaching a same-named Linux one. Thread affinity: as the two adapters.
#pragma once

#include "platform/Process.h"

namespace qvt {

class RoutingProcesses final : public Processes {
public:
    RoutingProcesses(Processes& simulated, Processes& host) : simulated_(simulated), host_(host) {}

    bool isExecutableFile(const std::string& path) const override {
        return route(path).isExecutableFile(path);
    }
    Result<void> launch(const std::string& path, const std::vector<std::string>& arguments) override {
        return route(path).launch(path, arguments);
    }
    Result<ProcessOutput> run(const std::string& path, const std::vector<std::string>& arguments,
                              double deadlineSeconds) override {
        return route(path).run(path, arguments, deadlineSeconds);
    }

private:
    Processes& route(const std::string& path) const {
        return simulated_.isExecutableFile(path) ? simulated_ : host_;
    }

    Processes& simulated_;
    Processes& host_;
};

}  // namespace qvt
