#include "platform/sim/SimMac.h"

namespace qvt::sim {

SimMac::SimMac() {
    installSystemTools();
    connectDesktop();
}

// An application that comes forward brings its windows with it, a hidden one takes them off
// screen, and one that quits takes them away.
void SimMac::connectDesktop() {
    desktop.setHiddenQuery([this](int pid) { return workspace.isHidden(pid); });
    workspace.setNotificationQueue(&runtime.mainQueue());
    workspace.setSpotlightIndex(&metadata);
    workspace.setListener(
        {.onActivate = [this](int pid, ActivationOptions) { desktop.raiseApplication(pid); },
         .onTerminate = [this](int pid) { desktop.closeWindowsOf(pid); }});
}

// open(1) as it launches applications: by bundle identifier (-b), by name (-a) or by bundle path;
// the application comes forward. Other files open with status 0 when they exist.
Result<ProcessOutput> SimMac::runOpenTool(const std::vector<std::string>& arguments) {
    ProcessOutput output;
    auto fail = [&](std::string message) {
        output.exitStatus = 1;
        output.standardError = std::move(message) + "\n";
        return Result<ProcessOutput>(output);
    };
    std::optional<std::string> bundleIdentifier;
    if (arguments.size() == 2 && arguments[0] == "-b") {
        bundleIdentifier = arguments[1];
        if (!workspace.pathForApplication(*bundleIdentifier))
            return fail("Unable to find application with identifier " + arguments[1]);
    } else if (arguments.size() == 2 && arguments[0] == "-a") {
        bundleIdentifier = workspace.bundleIdentifierForName(arguments[1]);
        if (!bundleIdentifier) return fail("Unable to find application named '" + arguments[1] + "'");
    } else if (arguments.size() == 1 && !arguments[0].starts_with("-")) {
        bundleIdentifier = workspace.bundleIdentifierAtPath(arguments[0]);
        if (!bundleIdentifier) {
            if (files.fileExists(arguments[0])) return Result<ProcessOutput>(output);
            return fail("The file " + arguments[0] + " does not exist.");
        }
    } else {
        output.exitStatus = 1;
        output.standardError = "Usage: open [-a <application>] [-b <bundle identifier>] [filenames]\n";
        return Result<ProcessOutput>(output);
    }
    auto launched = workspace.launchApp(*bundleIdentifier);
    if (!launched) return fail("LSOpenURLsWithRole() failed for the application " + *bundleIdentifier);
    workspace.unhide(launched->processIdentifier);
    workspace.activate(launched->processIdentifier, ActivationOptions::none);
    return Result<ProcessOutput>(output);
}

void SimMac::installSystemTools() {
    processes.installTool("/usr/bin/open", [this](const std::vector<std::string>& arguments) {
        return runOpenTool(arguments);
    });
    // killall's own wording and status when no process of that name runs.
    processes.installTool("/usr/bin/killall", [this](const std::vector<std::string>& arguments) {
        ProcessOutput output;
        if (arguments.empty()) {
            output.exitStatus = 64;
            output.standardError =
                "usage: killall [-delmsvqz] [-help] [-I] [-u user] [-t tty] [-c cmd] [-SIGNAL] [cmd]...\n";
            return Result<ProcessOutput>(output);
        }
        bool killedAny = false;
        for (const auto& name : arguments) {
            if (name == "Dock") {
                dock.restart();
                killedAny = true;
            }
        }
        if (!killedAny) {
            output.exitStatus = 1;
            output.standardError = "No matching processes belonging to you were found\n";
        }
        return Result<ProcessOutput>(output);
    });
}

}  // namespace qvt::sim
