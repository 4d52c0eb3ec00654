// The process entry: reads the command line, loads the simulated Mac's scenario and runs the shell.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/entry/CommandLine.h"
#include "app/entry/Shell.h"
#include "platform/linux/AllocatorPolicy.h"
#include "platform/linux/HostBundles.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimScenario.h"
#include "search/ai/AIProvider.h"

namespace {

constexpr int kUsageErrorStatus = 2;
constexpr int kFailureStatus = 1;

std::string versionText() {
    auto bundle = qvt::host::HostBundles().mainBundle();
    return "quorvantile " + bundle.infoString("CFBundleShortVersionString").value_or("unknown") + " (" +
           bundle.infoString("CFBundleVersion").value_or("unknown") + ")";
}

qvt::Result<qvt::sim::SimScenario> loadScenario(const std::optional<std::string>& path) {
    if (!path) return qvt::sim::SimScenario::builtIn();
    std::ifstream in(*path, std::ios::binary);
    if (!in) return qvt::makeError("io_error", *path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    auto scenario = qvt::sim::SimScenario::parse(text.str());
    if (!scenario) return qvt::makeError(scenario.error().code, *path + ": " + scenario.error().message);
    return scenario;
}

// Every panel's web view holds descriptors of its own; the soft limit is raised to what the system
// allows, so opening panels does not run out of them long before it has to.
void raiseDescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    qvt::host::keepFreedMemoryForReuse();
    auto commandLine = qvt::parseCommandLine(argc, argv, versionText());
    if (commandLine.action == qvt::CommandLine::Action::exit) {
        std::fputs(commandLine.text.c_str(), commandLine.exitStatus == 0 ? stdout : stderr);
        return commandLine.exitStatus;
    }
    const auto& options = commandLine.options;
    if (options.printBuiltInScenario) {
        std::cout << qvt::sim::SimScenario::builtInText();
        return 0;
    }
    // The AI services read their base address from the environment when they are first used; the
    // option stands for the variable, here, before any other thread runs.
    if (options.aiEndpoint)
        ::setenv(std::string(qvt::AIEndpoints::kEnvironmentVariable).c_str(), options.aiEndpoint->c_str(), 1);
    auto scenario = loadScenario(options.scenarioPath);
    if (!scenario) {
        std::cerr << "quorvantile: " << scenario.error().message << '\n';
        return kUsageErrorStatus;
    }
    raiseDescriptorLimit();
    // Runs killed before they could clean up leave their simulated disks behind.
    qvt::sim::SimFileSystem::removeStaleDisks();
    auto shell = qvt::Shell::create(options, std::move(*scenario));
    if (!shell) {
        std::cerr << "quorvantile: " << shell.error().message << '\n';
        return kFailureStatus;
    }
    return (*shell)->run();
}
