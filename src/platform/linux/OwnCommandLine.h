// OwnCommandLine: the executable this process runs and the arguments it was started with, read
// from /proc, so that the program can start a new copy of itself exactly as it was started.
//
//   auto own = host::OwnCommandLine::read();
//   if (own) processes.launchInheritingOutput(own->executable, own->arguments);
//
// The executable is the file the process runs (even when it was started through a link or a
// relative path); the arguments leave out the program's own name. Thread affinity: any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt::host {

struct OwnCommandLine {
    std::string executable;
    std::vector<std::string> arguments;

    // Errors: "io_error" when /proc cannot tell.
    static Result<OwnCommandLine> read();
    // The arguments in the NUL-separated form of /proc/<pid>/cmdline, without the first.
    static std::vector<std::string> argumentsOf(const std::string& cmdline);
};

}  // namespace qvt::host
