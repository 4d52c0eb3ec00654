// RoutingWorkspace: the simulated Mac's workspace, except that opening the shell's own bundle as a
// new instance starts a new copy of this very program on this machine.
//
//   RoutingWorkspace workspace(mac.workspace, runtime, mac.bundles,
//                              [&] { return processes.launchInheritingOutput(own.executable, own.arguments); });
//   workspace.openApplication(ownBundlePath, {.createsNewApplicationInstance = true}, done);  // a new process
//
// The applications the shell shows live on the simulated Mac, but the shell itself runs here: a
// restart must start a real process, with the same arguments and environment, or nothing would
// come back after this one quits. Thread affinity: as the simulated workspace; the completion of an
// open runs on the main queue.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/Bundle.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace qvt {

class RoutingWorkspace final : public Workspace {
public:
    using StartNewCopy = std::function<Result<void>()>;

    // `bundles` tells the shell's own bundle, as the shell sees it when a restart is asked for.
    RoutingWorkspace(Workspace& simulated, Runtime& runtime, Bundles& bundles, StartNewCopy startNewCopy)
        : simulated_(simulated), runtime_(runtime), bundles_(bundles), startNewCopy_(std::move(startNewCopy)) {}

    void openApplication(const std::string& bundlePath, OpenApplicationOptions options,
                         OpenCompletion completion) override {
        if (bundlePath != bundles_.mainBundle().path || !options.createsNewApplicationInstance || !startNewCopy_)
            return simulated_.openApplication(bundlePath, options, std::move(completion));
        Result<void> started = startNewCopy_();
        runtime_.mainQueue().async([completion = std::move(completion), started = std::move(started)] {
            if (completion) completion(started);
        });
    }

    std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) const override {
        return simulated_.pathForApplication(bundleIdentifier);
    }
    std::optional<std::string> pathForApplicationNamed(const std::string& name) const override {
        return simulated_.pathForApplicationNamed(name);
    }
    bool openURL(const std::string& url) override { return simulated_.openURL(url); }
    std::vector<RunningApplication> runningApplications() const override {
        return simulated_.runningApplications();
    }
    std::optional<RunningApplication> frontmostApplication() const override {
        return simulated_.frontmostApplication();
    }
    bool activate(int processIdentifier, ActivationOptions options) override {
        return simulated_.activate(processIdentifier, options);
    }
    bool unhide(int processIdentifier) override { return simulated_.unhide(processIdentifier); }
    bool hide(int processIdentifier) override { return simulated_.hide(processIdentifier); }
    WorkspaceObservation addObserver(Observer observer) override {
        return simulated_.addObserver(std::move(observer));
    }
    void removeObserver(WorkspaceObservation observation) override { simulated_.removeObserver(observation); }
    bool terminate(int processIdentifier) override { return simulated_.terminate(processIdentifier); }
    bool forceTerminate(int processIdentifier) override { return simulated_.forceTerminate(processIdentifier); }
    void revealInFinder(const std::string& path) override { simulated_.revealInFinder(path); }

private:
    Workspace& simulated_;
    Runtime& runtime_;
    Bundles& bundles_;
    StartNewCopy startNewCopy_;
};

}  // namespace qvt
