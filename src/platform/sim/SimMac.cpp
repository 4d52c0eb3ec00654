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
    workspace.setListener({.onActivate = [this](int pid, ActivationOptions) { desktop.raiseApplication(pid); },
                           .onTerminate = [this](int pid) { desktop.closeWindowsOf(pid); }});
}

void SimMac::installSystemTools() {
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
