/*
 * Reads the running executable's path from its /proc link and splits the NUL-separated command
 * line into arguments.
 */
#include "platform/linux/OwnCommandLine.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qvt::host {

std::vector<std::string> OwnCommandLine::argumentsOf(const std::string& cmdline) {
    std::vector<std::string> arguments;
    // The first NUL ends the program's name. Empty arguments are kept: prog NUL -a NUL NUL gives
    // "-a" and "".
    std::size_t start = cmdline.find('\0');
    while (start != std::string::npos && start + 1 < cmdline.size()) {
        std::size_t end = cmdline.find('\0', start + 1);
        // Without a closing NUL the last argument runs to the end, and the npos then stops the
        // loop.
        arguments.push_back(cmdline.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        start = end;
    }
    return arguments;
}

Result<OwnCommandLine> OwnCommandLine::read() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return makeError("io_error", "The program's own file is unknown: " + error.message());
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return makeError("io_error", "The program's own arguments cannot be read");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OwnCommandLine{executable.string(), argumentsOf(cmdline)};
}

}  // namespace qvt::host
