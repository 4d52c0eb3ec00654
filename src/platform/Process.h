// Processes: child processes that run system tools ("/usr/bin/killall", "/usr/bin/open", ...).
//
//   if (!processes.isExecutableFile("/usr/bin/killall")) return;
//   auto started = processes.launch("/usr/bin/killall", {"Dock"});      // fire and forget
//   auto state = processes.run("/usr/libexec/tool", {"--getstate"}, 2.0);  // wait, capture output
//   if (state && state->exitStatus == 0) parse(state->standardOutput);
//
// Arguments are passed as they are, never through a shell. Adapters: the simulated Mac, whose
// tools act on the simulated machine, and POSIX on the host. Thread affinity: any thread; `run`
// blocks the calling thread until the child ends or the deadline passes, so keep it off the main
// thread unless the tool is known to be quick.
//
// Other applications are also reached through AppleScript (Apple events):
//
//   auto outcome = appleScript.run("tell application \"Spotify\" to get name");
//   if (outcome.kind == AppleScriptOutcome::Kind::failed && outcome.errorNumber == kAppleEventNotPermitted)
//       ...;   // the user refused Automation
//
// Running a script that talks to another application sends it Apple events: the platform launches
// the application when it is not running, and the first time asks the user in a modal dialog
// whether this process may control it (Automation). `AppleScriptRunner::run` blocks until the
// script ends, dialog included, so callers keep it off the main queue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt {

struct ProcessOutput {
    // The child's exit status (0 to 255); a child ended by a signal reports 128 + the signal number.
    int exitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

class Processes {
public:
    virtual ~Processes() = default;

    // True when a regular file exists at the path and the process may execute it.
    virtual bool isExecutableFile(const std::string& path) const = 0;

    // Starts the tool with its standard input, output and error on the null device and returns
    // once it runs; nobody waits for it and its exit status is not reported. Errors:
    // "launch_failed" when the tool could not be started (missing, not executable, no resources).
    virtual Result<void> launch(const std::string& path, const std::vector<std::string>& arguments) = 0;

    // Runs the tool to its end with standard input on the null device and captures its output.
    // A child still running after `deadlineSeconds` is killed. Errors: "launch_failed" as for
    // `launch`; "timed_out" when the deadline passed. A non-zero exit status is not an error.
    virtual Result<ProcessOutput> run(const std::string& path, const std::vector<std::string>& arguments,
                                      double deadlineSeconds) = 0;
};

// Apple-event errors callers tell apart.
inline constexpr int kAppleEventNotPermitted = -1743;         // errAEEventNotPermitted: Automation refused
inline constexpr int kAppleEventWouldRequireConsent = -1744;  // errAEEventWouldRequireUserConsent

struct AppleScriptOutcome {
    enum class Kind {
        succeeded,      // the script ran; `result` holds its value as text (empty when it has none)
        failed,         // the script ran into an error; `errorNumber` and `errorMessage` describe it
        compileFailed,  // the source could not be made into a script; nothing ran
    };

    Kind kind = Kind::succeeded;
    std::string result;
    std::optional<int> errorNumber;  // the error dictionary's number, when it has one
    std::string errorMessage;        // the error's message (or brief message), when it has one
};

class AppleScriptRunner {
public:
    virtual ~AppleScriptRunner() = default;

    // Compiles the source and runs it synchronously (NSAppleScript).
    virtual AppleScriptOutcome run(const std::string& source) = 0;
};

}  // namespace qvt
