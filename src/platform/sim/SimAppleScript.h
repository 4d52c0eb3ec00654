// SimAppleScript: the simulated Mac's AppleScript, sending Apple events to simulated applications.
//
//   mac.privacy.setAutomationAnswer(AutomationConsent::denied);   // the user will refuse
//   auto outcome = mac.appleScript.run("tell application \"Spotify\" to get name");
//   // outcome.kind == failed, errorNumber == -1743; Spotify was launched to receive the event
//
// A script addresses the first application named in it (`application "Name"`, by display name).
// As on the Mac, telling an application that is not running launches it, and the first event to
// an application asks the user for Automation consent (answered from SimPrivacy); a script that
// only asks whether an application is running launches nothing. What an application answers comes
// from its responder (by default, "get name" answers the name and anything else the empty text).
// Thread affinity: any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

class SimAppleScript final : public AppleScriptRunner {
public:
    using Responder = std::function<AppleScriptOutcome(const std::string& source)>;

    SimAppleScript(SimPrivacy& privacy, SimWorkspace& workspace) : privacy_(privacy), workspace_(workspace) {}

    AppleScriptOutcome run(const std::string& source) override;

    // ---- test controls ----
    // What the application with that bundle identifier answers to scripts it receives.
    void setResponder(const std::string& bundleIdentifier, Responder responder);
    // Every script fails to compile while set.
    void failCompilation(bool fail);
    // Every script that reaches an application fails with this error while set.
    void failWithError(std::optional<int> errorNumber, std::string message = "Simulated AppleScript error");
    // The sources run so far, compiled or not.
    std::vector<std::string> scriptsRun() const;

private:
    SimPrivacy& privacy_;
    SimWorkspace& workspace_;
    mutable std::mutex mutex_;
    std::map<std::string, Responder> responders_;
    bool failCompilation_ = false;
    std::optional<int> injectedError_;
    std::string injectedMessage_;
    std::vector<std::string> scripts_;
};

}  // namespace qvt::sim
