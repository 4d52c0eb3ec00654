// PosixChildProcesses: long-lived child processes on the host, with pipes to their standard input
// and output.
//
//   host::PosixChildProcesses children;
//   auto child = children.spawn(path, {}, *queue, handlers);
//
// Each child has a reader thread that hands its output to the handler queue and, once the output
// ends, waits for the child and reports its exit. SIGPIPE is ignored for the whole process from the
// first spawn on, so a write to a child that has gone fails with EPIPE instead of ending the shell;
// children start with default signal handling and an empty signal mask.
#pragma once

#include "platform/ChildProcesses.h"

namespace qvt::host {

class PosixChildProcesses final : public ChildProcesses {
public:
    bool isExecutableFile(const std::string& path) const override;
    Result<std::unique_ptr<ChildProcess>> spawn(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                DispatchQueue& handlerQueue,
                                                ChildProcessHandlers handlers) override;
};

}  // namespace qvt::host
