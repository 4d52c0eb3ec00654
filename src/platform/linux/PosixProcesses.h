// PosixProcesses: child processes on the host, started with fork/exec.
//
//   host::PosixProcesses processes;
//   auto listing = processes.run("/bin/ls", {"-1", "/tmp"}, 2.0);
//
// `launch` starts the tool as a grandchild whose parent exits at once, so the tool is adopted by
// init and never lingers as a zombie of this process; it runs in a session of its own, with its
// output going nowhere. `launchInheritingOutput` starts one the same way but in this process's
// session, writing to this process's standard output and error: a new copy of the shell itself,
// which the terminal's Ctrl-C must still reach. `run` captures up to kMaxCapturedBytes of
// each stream and drops the rest. Both report a failure to exec through a close-on-exec pipe.
// Children start with an empty signal mask, default signal handling and only descriptors 0, 1
// and 2, whatever this process holds open.
#pragma once

#include <cstddef>

#include "platform/Process.h"

namespace qvt::host {

class PosixProcesses final : public Processes {
public:
    static constexpr std::size_t kMaxCapturedBytes = 8 * 1024 * 1024;

    bool isExecutableFile(const std::string& path) const override;
    Result<void> launch(const std::string& path, const std::vector<std::string>& arguments) override;
    Result<void> launchInheritingOutput(const std::string& path, const std::vector<std::string>& arguments);
    Result<ProcessOutput> run(const std::string& path, const std::vector<std::string>& arguments,
                              double deadlineSeconds) override;
};

}  // namespace qvt::host
