/*
 * Starts simulated tools by path: launch and run both go through start, which looks the tool up,
 * logs the attempt, applies any forced failure and then calls the tool. The mutex covers the
 * tables but not the call itself.
 */
#include "platform/sim/SimProcesses.h"

namespace qvt::sim {

bool SimProcesses::isExecutableFile(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return tools_.contains(path);
}

Result<void> SimProcesses::launch(const std::string& path, const std::vector<std::string>& arguments) {
    auto result = start(path, arguments, false);
    // Only an error result counts as failure here; the tool's output, exit status included, is
    // dropped.
    if (!result) return result.error();
    return {};
}

Result<ProcessOutput> SimProcesses::run(const std::string& path, const std::vector<std::string>& arguments,
                                        double /*deadlineSeconds*/) {
    return start(path, arguments, true);
}

Result<ProcessOutput> SimProcesses::start(const std::string& path, const std::vector<std::string>& arguments,
                                          bool waited) {
    // A copy, so the tool can be replaced or removed, even by itself, while it runs.
    Tool tool;
    {
        std::lock_guard lock(mutex_);
        auto it = tools_.find(path);
        if (it == tools_.end()) return makeError("launch_failed", "No such executable: " + path);
        // Logged before the forced-failure check, so failed launches appear too, while unknown
        // paths do not.
        invocations_.push_back({path, arguments, waited});
        if (failing_.contains(path)) return makeError("launch_failed", "Simulated launch failure: " + path);
        tool = it->second;
    }
    // The tool runs unlocked because it may act on other parts of the simulated machine.
    return tool(arguments);
}

void SimProcesses::installTool(std::string path, Tool tool) {
    std::lock_guard lock(mutex_);
    tools_.insert_or_assign(std::move(path), std::move(tool));
}

void SimProcesses::removeTool(const std::string& path) {
    std::lock_guard lock(mutex_);
    tools_.erase(path);
}

// The flag is kept apart from the tools, so it may be set before installing one and survives
// removal or replacement.
void SimProcesses::failLaunches(const std::string& path, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail)
        failing_.insert(path);
    else
        failing_.erase(path);
}

std::vector<SimProcesses::Invocation> SimProcesses::invocations() const {
    std::lock_guard lock(mutex_);
    return invocations_;
}

}  // namespace qvt::sim
