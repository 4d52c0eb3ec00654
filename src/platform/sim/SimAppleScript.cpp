/*
 * Plays a script by searching its text rather than parsing it. A run passes a fixed series of
 * gates: compilation, target lookup, launch, consent and injected error. The first gate that fails
 * decides the outcome, and only a script that passes them all reaches the application's responder.
 * One mutex guards the settings and the script log, and it is released around calls to the
 * workspace, the privacy settings and the responder.
 */
#include "platform/sim/SimAppleScript.h"

#include <algorithm>

namespace qvt::sim {

namespace {

constexpr int kSyntaxError = -2741;
constexpr int kNoSuchApplication = -1728;

AppleScriptOutcome failure(int number, std::string message) {
    AppleScriptOutcome outcome;
    outcome.kind = AppleScriptOutcome::Kind::failed;
    outcome.errorNumber = number;
    outcome.errorMessage = std::move(message);
    return outcome;
}

// The name in the first `application "Name"` of the source.
std::optional<std::string> targetName(const std::string& source) {
    static const std::string kPrefix = "application \"";
    auto start = source.find(kPrefix);
    if (start == std::string::npos) return std::nullopt;
    start += kPrefix.size();
    auto end = source.find('"', start);
    if (end == std::string::npos) return std::nullopt;
    return source.substr(start, end - start);
}

}  // namespace

AppleScriptOutcome SimAppleScript::run(const std::string& source) {
    std::optional<int> injectedError;
    std::string injectedMessage;
    {
        std::lock_guard lock(mutex_);
        // Logged before any gate, so scripts that fail to compile also appear in scriptsRun.
        scripts_.push_back(source);
        if (failCompilation_) return AppleScriptOutcome{AppleScriptOutcome::Kind::compileFailed, {}, {}, {}};
        injectedError = injectedError_;
        injectedMessage = injectedMessage_;
    }
    // An odd number of quotes means a string was left open.
    if (std::count(source.begin(), source.end(), '"') % 2 != 0)
        return failure(kSyntaxError, "Expected \"\"\" but found end of script.");
    auto name = targetName(source);
    if (!name) return AppleScriptOutcome{};
    auto identifier = workspace_.bundleIdentifierForName(*name);
    if (!identifier) return failure(kNoSuchApplication, "Can't get application \"" + *name + "\".");

    bool onlyAsksIfRunning = source.find("application \"" + *name + "\" is running") != std::string::npos;
    if (!workspace_.isRunning(*identifier)) {
        // This shortcut applies only while the application is not running; otherwise the same
        // question goes on to the consent check.
        if (onlyAsksIfRunning) return AppleScriptOutcome{};
        (void)workspace_.launchApp(*identifier);
    }
    if (privacy_.askAutomation(*identifier) != AutomationConsent::granted)
        return failure(kAppleEventNotPermitted, "Not authorized to send Apple events to " + *name + ".");
    // Checked after consent, so a refused script reports the refusal and not the injected error.
    if (injectedError) return failure(*injectedError, injectedMessage);

    Responder responder;
    {
        std::lock_guard lock(mutex_);
        // The responder is copied out and called unlocked, so it may itself call setResponder or
        // run without deadlocking on the mutex.
        if (auto it = responders_.find(*identifier); it != responders_.end()) responder = it->second;
    }
    if (responder) return responder(source);
    AppleScriptOutcome outcome;
    if (source.find("get name") != std::string::npos) outcome.result = *name;
    return outcome;
}

void SimAppleScript::setResponder(const std::string& bundleIdentifier, Responder responder) {
    std::lock_guard lock(mutex_);
    responders_[bundleIdentifier] = std::move(responder);
}

void SimAppleScript::failCompilation(bool fail) {
    std::lock_guard lock(mutex_);
    failCompilation_ = fail;
}

void SimAppleScript::failWithError(std::optional<int> errorNumber, std::string message) {
    std::lock_guard lock(mutex_);
    injectedError_ = errorNumber;
    injectedMessage_ = std::move(message);
}

std::vector<std::string> SimAppleScript::scriptsRun() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

}  // namespace qvt::sim
