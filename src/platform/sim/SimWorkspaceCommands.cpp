// SimWorkspace: quitting applications, showing files in Finder and opening bundles by path.
#include <algorithm>

#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

// Matches on the exact path, not the bundle identifier, so a second copy of an installed
// application gets its own process, while a repeated call for one path answers the process already
// running.
Result<RunningApplication> SimWorkspace::launchBundleAt(const std::string& bundlePath,
                                                        const std::string& bundleIdentifier,
                                                        const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& app : running_) {
            if (app.bundlePath == bundlePath) return app;
        }
    }
    // The lock is released by now, so the file check and launchProcess run without holding mutex_.
    // Process identifier 0 asks launchProcess to assign one.
    if (!files_.fileExists(bundlePath)) return makeError("not_found", "No bundle at " + bundlePath);
    return launchProcess(
        RunningApplication{0, bundleIdentifier, name, bundlePath, ActivationPolicy::regular});
}

// Copies what the notifications need while locked, then tells the listener first and the observers
// second, both after unlocking, so that a callback can call back into the workspace without
// locking mutex_ twice.
bool SimWorkspace::removeProcess(int processIdentifier) {
    std::optional<RunningApplication> quit;
    std::function<void(int)> onTerminate;
    {
        std::lock_guard lock(mutex_);
        // The copy must be taken before the erase below, as post still needs the application once
        // it has left running_.
        quit = runningLocked(processIdentifier);
        if (!quit) return false;
        std::erase_if(running_, [&](const auto& app) { return app.processIdentifier == processIdentifier; });
        hidden_.erase(processIdentifier);
        // No other process is promoted here: after the frontmost one quits, there is none.
        if (frontmost_ == processIdentifier) frontmost_.reset();
        onTerminate = listener_.onTerminate;
    }
    if (onTerminate) onTerminate(processIdentifier);
    post(WorkspaceEvent::didTerminate, *quit);
    return true;
}

// The request is recorded before the refusal is checked, so a refused or unknown process still
// shows up in terminations(). The inner scope must end before removeProcess, which locks the same
// non-recursive mutex.
bool SimWorkspace::terminate(int processIdentifier) {
    {
        std::lock_guard lock(mutex_);
        terminations_.push_back({processIdentifier, false});
        if (refusingTermination_.contains(processIdentifier)) return false;
    }
    return removeProcess(processIdentifier);
}

// Consults its own refusal set, so a process that refuses terminate can still be forced to quit.
bool SimWorkspace::forceTerminate(int processIdentifier) {
    {
        std::lock_guard lock(mutex_);
        terminations_.push_back({processIdentifier, true});
        if (refusingForceTermination_.contains(processIdentifier)) return false;
    }
    return removeProcess(processIdentifier);
}

void SimWorkspace::revealInFinder(const std::string& path) {
    std::lock_guard lock(mutex_);
    revealedPaths_.push_back(path);
}

void SimWorkspace::openApplication(const std::string& bundlePath, OpenApplicationOptions options,
                                   OpenCompletion completion) {
    DispatchQueue* queue;
    Result<void> outcome;
    {
        std::lock_guard lock(mutex_);
        openedApplications_.push_back({bundlePath, options.activates, options.createsNewApplicationInstance});
        queue = notificationQueue_;
        // A configured error wins over the file check, so it is reported even for a bundle that
        // exists. With neither failure, outcome keeps its default value.
        if (openApplicationError_) {
            outcome = *openApplicationError_;
        } else if (!files_.fileExists(bundlePath)) {
            outcome = makeError("not_found", "The application at " + bundlePath + " cannot be opened.");
        }
    }
    // Without a notification queue the completion is dropped uncalled, though the request stays
    // recorded.
    if (!queue || !completion) return;
    // The completion runs later on the queue, outside the lock, with its own copy of the outcome.
    queue->async([completion = std::move(completion), outcome] { completion(outcome); });
}

void SimWorkspace::refuseTermination(int processIdentifier, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refusingTermination_.insert(processIdentifier);
    } else {
        refusingTermination_.erase(processIdentifier);
    }
}

void SimWorkspace::refuseForceTermination(int processIdentifier, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refusingForceTermination_.insert(processIdentifier);
    } else {
        refusingForceTermination_.erase(processIdentifier);
    }
}

std::vector<SimWorkspace::Termination> SimWorkspace::terminations() const {
    std::lock_guard lock(mutex_);
    return terminations_;
}

std::vector<std::string> SimWorkspace::revealedPaths() const {
    std::lock_guard lock(mutex_);
    return revealedPaths_;
}

std::vector<SimWorkspace::OpenedApplication> SimWorkspace::openedApplications() const {
    std::lock_guard lock(mutex_);
    return openedApplications_;
}

// Stays in force for each later openApplication until nullopt is passed.
void SimWorkspace::failOpeningApplications(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    openApplicationError_ = std::move(error);
}

}  // namespace qvt::sim
