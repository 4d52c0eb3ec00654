// ChildProcesses: long-lived child processes of our own that the shell talks to over pipes.
//
//   auto child = children.spawn(helperPath, {}, *queue, ChildProcessHandlers{
//       .onOutput = [weak](std::string_view bytes) { ... },   // on `queue`, in order
//       .onExit = [weak](int status) { ... }});               // on `queue`, once, last
//   if (!child) log.error(child.error().message);              // "launch_failed"
//   if (auto written = (*child)->write(line); !written) ...;   // "write_failed": the child is gone
//
// The child's standard input and output are pipes held by the returned object; its standard error
// goes to the null device. Output arrives in chunks as the child writes it, with no regard for
// lines: one chunk may hold half a line or several. When the child's output ends (it exited or
// closed it), `onExit` runs once with the exit status (128 + the signal number for a child ended by
// a signal) and no output follows it. A write never raises SIGPIPE: writing to a child that has
// gone fails at once with "write_failed". Destroying the object closes the pipes, ends the child
// and reaps it; handlers already queued may still run, so they hold their owner weakly.
// Thread affinity: spawn, write and kill from any thread; handlers on the queue given to spawn.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/Runtime.h"

namespace qvt {

struct ChildProcessHandlers {
    std::function<void(std::string_view bytes)> onOutput;
    std::function<void(int exitStatus)> onExit;
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    virtual int processId() const = 0;

    // Writes all of `bytes` to the child's standard input. Errors: "write_failed" when the child
    // no longer reads it (exited, closed its input) or the pipe failed otherwise.
    virtual Result<void> write(std::string_view bytes) = 0;

    // Ends the child at once (SIGKILL); its exit is reported through onExit as usual.
    virtual void kill() = 0;
};

class ChildProcesses {
public:
    virtual ~ChildProcesses() = default;

    // True when a regular file exists at the path and the process may execute it.
    virtual bool isExecutableFile(const std::string& path) const = 0;

    // Starts the program with its arguments (never through a shell). Errors: "launch_failed" when
    // it could not be started (missing, not executable, no resources).
    virtual Result<std::unique_ptr<ChildProcess>> spawn(const std::string& path,
                                                        const std::vector<std::string>& arguments,
                                                        DispatchQueue& handlerQueue,
                                                        ChildProcessHandlers handlers) = 0;
};

}  // namespace qvt
