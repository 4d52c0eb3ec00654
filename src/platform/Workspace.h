// Workspace: applications and documents as the platform's workspace (NSWorkspace) sees them.
//
//   if (auto path = workspace.pathForApplication("com.spotify.client")) ...   // installed
//   bool opened = workspace.openURL("x-apple.systemsettings:com.apple.preference.security");
//   for (const auto& app : workspace.runningApplications()) ...
//   if (auto front = workspace.frontmostApplication()) ...
//   workspace.unhide(pid); bool activated = workspace.activate(pid, ActivationOptions::none);
//
// Changes of the running applications are reported to observers on the main queue:
//
//   observation_ = workspace.addObserver([weak](WorkspaceEvent event, const RunningApplication& app) {...});
//   workspace.removeObserver(observation_);
//
// Applications are bundles ("/Applications/Safari.app") known to the platform's application
// registry; a bundle identifier may be installed more than once, and the platform picks one.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt {

// NSApplicationActivationPolicy: regular applications show in the Dock, accessory ones only in
// the menu bar, prohibited ones nowhere.
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    int processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::string localizedName;              // may be empty
    std::optional<std::string> bundlePath;  // the application's bundle folder, when it has one
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

    bool isHidden = false;

    bool operator==(const RunningApplication&) const = default;
};

// NSApplicationActivationOptions: none, or NSApplicationActivateAllWindows (bring every window of
// the application forward, not only its key and main windows).
enum class ActivationOptions { none, allWindows };

// NSWorkspace's notifications about running applications.
enum class WorkspaceEvent { didLaunch, didTerminate, didActivate, didHide, didUnhide };

// NSWorkspaceOpenConfiguration, as far as opening an application uses it.
struct OpenApplicationOptions {
    bool activates = true;
    // Start another instance even when one already runs.
    bool createsNewApplicationInstance = false;
};

struct WorkspaceObservation {
    std::uint64_t id = 0;
    bool operator==(const WorkspaceObservation&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The bundle folder of the installed application with this identifier, or nothing when none is
    // installed (URLForApplicationWithBundleIdentifier:).
    virtual std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) const = 0;
    // The bundle folder of the installed application with this name (its folder's name without
    // ".app"), or nothing when none is installed (fullPathForApplication:). Running or not.
    virtual std::optional<std::string> pathForApplicationNamed(const std::string& name) const = 0;

    // Opens the URL with the application that handles its scheme; false when the text is not a URL,
    // no application handles it, or opening failed.
    virtual bool openURL(const std::string& url) = 0;

    // The applications running now, in launch order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // The application that receives key events, or nothing when none does.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // NSRunningApplication activateWithOptions: for the process; false when it does not run or
    // the platform refused.
    virtual bool activate(int processIdentifier, ActivationOptions options) = 0;
    // NSRunningApplication unhide / hide; false when the process does not run.
    virtual bool unhide(int processIdentifier) = 0;
    virtual bool hide(int processIdentifier) = 0;

    // Observes launches, terminations, activations, hiding and unhiding of applications; the
    // observer is called on the main queue, after the change, until it is removed.
    using Observer = std::function<void(WorkspaceEvent event, const RunningApplication& application)>;
    virtual WorkspaceObservation addObserver(Observer observer) = 0;
    virtual void removeObserver(WorkspaceObservation observation) = 0;

    // NSRunningApplication terminate: asks the process to quit, as the Quit menu item would; the
    // application may refuse or ask its user first. forceTerminate ends it at once. Both answer
    // false when the process does not run or the request was refused.
    virtual bool terminate(int processIdentifier) = 0;
    virtual bool forceTerminate(int processIdentifier) = 0;

    // Opens a Finder window with the file or folder at the path selected
    // (activateFileViewerSelectingURLs:).
    virtual void revealInFinder(const std::string& path) = 0;

    // Opens the application bundle at the path (openApplicationAtURL:configuration:...). The
    // completion runs once, on the main queue, with nothing or the reason it failed.
    using OpenCompletion = std::function<void(Result<void> opened)>;
    virtual void openApplication(const std::string& bundlePath, OpenApplicationOptions options,
                                 OpenCompletion completion) = 0;
};

}  // namespace qvt
