#include "platform/sim/SimMac.h"

#include "platform/ApplicationBundlePath.h"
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
    metadata.setNotificationQueue(&runtime.mainQueue());
    workspace.setSpotlightIndex(&metadata);
    workspace.setListener(
        {.onActivate = [this](int pid, ActivationOptions) { desktop.raiseApplication(pid); },
         .onTerminate = [this](int pid) { desktop.closeWindowsOf(pid); }});
}

// open(1) as it launches applications: by bundle identifier (-b), by name (-a) or by bundle path;
// the application comes forward. Other files open with status 0 when they exist; a failure exits
// with status 1 and says why on standard error, as the tool does.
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
        if (!bundleIdentifier) return openUnregisteredPath(arguments[0]);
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

// A path that is not the registered copy of an application: another copy of an application bundle
// starts from where it is; any other existing file opens with status 0.
Result<ProcessOutput> SimMac::openUnregisteredPath(const std::string& path) {
    ProcessOutput output;
    std::optional<BundleInfo> bundle = hasApplicationExtension(path) ? bundles.bundleAt(path) : std::nullopt;
    if (bundle && bundle->identifier) {
        auto launched = workspace.launchBundleAt(path, *bundle->identifier,
                                                 bundle->infoString("CFBundleName").value_or(""));
        if (launched) {
            workspace.unhide(launched->processIdentifier);
            workspace.activate(launched->processIdentifier, ActivationOptions::none);
            return Result<ProcessOutput>(output);
        }
    } else if (files.fileExists(path)) {
        return Result<ProcessOutput>(output);
    }
    output.exitStatus = 1;
    output.standardError = "The file " + path + " does not exist.\n";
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
