// SimWorkspace: the simulated Mac's applications: installed bundles, running processes and the
// URLs opened through the workspace.
//
//   auto path = mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client",
//                                         .iconFile = "AppIcon",
//                                         .resources = {{"AppIcon.icns", SimImages::solidPNG(64, red)}}});
//   mac.workspace.launchApp("com.spotify.client");
//   EXPECT_EQ(mac.workspace.openedURLs(), (std::vector<std::string>{"x-apple.systemsettings:..."}));
//
// Installing writes a real bundle folder on the simulated disk (Info.plist through libplist,
// resources as given) and registers it, as the platform's application registry would.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/WeakPtrFactory.h"
#include "platform/Workspace.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimMetadata.h"

namespace qvt::sim {

struct SimAppSpec {
    std::string name;                     // the folder "<name>.app" and CFBundleName
    std::string bundleIdentifier;         // CFBundleIdentifier
    std::string folder;                   // where the bundle goes; empty: the Applications folder
    std::optional<std::string> iconFile;  // CFBundleIconFile, when set
    std::optional<std::string> iconName;  // CFBundleIconName, when set
    std::map<std::string, std::vector<std::uint8_t>> resources;     // files under Contents/Resources
    ActivationPolicy activationPolicy = ActivationPolicy::regular;  // accessory: LSUIElement
    PlistValue::Dictionary extraInfo;                               // further Info.plist entries
};

class SimWorkspace final : public Workspace {
public:
    explicit SimWorkspace(SimFileSystem& files);

    std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) const override;
    std::optional<std::string> pathForApplicationNamed(const std::string& name) const override;
    bool openURL(const std::string& url) override;
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activate(int processIdentifier, ActivationOptions options) override;
    bool unhide(int processIdentifier) override;
    bool hide(int processIdentifier) override;
    WorkspaceObservation addObserver(Observer observer) override;
    void removeObserver(WorkspaceObservation observation) override;
    bool terminate(int processIdentifier) override;
    bool forceTerminate(int processIdentifier) override;
    void revealInFinder(const std::string& path) override;
    void openApplication(const std::string& bundlePath, OpenApplicationOptions options,
                         OpenCompletion completion) override;
    // Where observers are called (SimMac: the main queue); without one, nobody is told.
    void setNotificationQueue(DispatchQueue* queue);

    // Where installed bundles are indexed for Spotlight (SimMac: its metadata); without one, nowhere.
    void setSpotlightIndex(SimMetadata* metadata);

    // ---- test controls ----
    // Writes the bundle, registers it and indexes it; answers its path. Installing an application
    // again in another folder leaves the first copy on the disk and in the index, and registers the
    // new one.
    Result<std::string> installApp(const SimAppSpec& spec);
    void uninstallApp(const std::string& bundleIdentifier);
    // Moves an installed bundle folder into another folder, as the user dragging it in Finder;
    // answers the new path.
    Result<std::string> moveApp(const std::string& bundleIdentifier, const std::string& folder);
    // The registered application with that display name (as AppleScript addresses applications).
    std::optional<std::string> bundleIdentifierForName(const std::string& name) const;
    std::optional<std::string> nameForBundleIdentifier(const std::string& bundleIdentifier) const;
    // The registered application whose bundle is at exactly this path.
    std::optional<std::string> bundleIdentifierAtPath(const std::string& path) const;

    // Starts an installed application; a running one is answered as it is.
    Result<RunningApplication> launchApp(const std::string& bundleIdentifier);
    void quitApp(const std::string& bundleIdentifier);
    bool isRunning(const std::string& bundleIdentifier) const;
    // Starts an application that is not in the registry (a helper, a tool with a window), with a
    // process of its own; `bundlePath` may be empty. A process identifier given (not 0) is kept, so
    // that a test can stand the shell's own process (the runtime's `processId()`) among the others.
    RunningApplication launchProcess(RunningApplication app);
    bool isHidden(int processIdentifier) const;
    bool isRunningProcess(int processIdentifier) const;
    // Each running process's localized name, by process ID in ascending order (for the window list).
    std::vector<std::pair<int, std::string>> localizedNamesByProcess() const;
    std::optional<int> frontmostProcess() const;
    // While set, activating that process fails, as for an application that refuses to come forward.
    void refuseActivation(int processIdentifier, bool refuse);
    // The activations asked for so far, in order.
    struct Activation {
        int processIdentifier;
        ActivationOptions options;
        bool operator==(const Activation&) const = default;
    };
    std::vector<Activation> activations() const;

    // The desktop's side: told after an application came forward or quit (without the lock).
    struct Listener {
        std::function<void(int pid, ActivationOptions options)> onActivate;
        std::function<void(int pid)> onTerminate;
    };
    void setListener(Listener listener);

    // Every URL opened so far, in order.
    std::vector<std::string> openedURLs() const;
    // Whether some application handles the scheme (by default http, https, file, mailto and the
    // two System Settings schemes).
    void setURLSchemeHandled(const std::string& scheme, bool handled);

    // ---- quitting, revealing and opening by path (test controls) ----
    // Starts the bundle at the path as a process of its own (another copy of an installed
    // application, say), unless a process of exactly that bundle runs; answers the process.
    Result<RunningApplication> launchBundleAt(const std::string& bundlePath,
                                              const std::string& bundleIdentifier, const std::string& name);
    // While set, terminate (or forceTerminate) of that process answers false and it keeps running.
    void refuseTermination(int processIdentifier, bool refuse);
    void refuseForceTermination(int processIdentifier, bool refuse);
    struct Termination {
        int processIdentifier;
        bool forced;
        bool operator==(const Termination&) const = default;
    };
    // The terminations asked for so far, refused ones included, in order.
    std::vector<Termination> terminations() const;
    // The paths shown in Finder so far, in order.
    std::vector<std::string> revealedPaths() const;
    struct OpenedApplication {
        std::string bundlePath;
        bool activates;
        bool createsNewApplicationInstance;
        bool operator==(const OpenedApplication&) const = default;
    };
    // The applications opened through openApplication so far, failed ones included.
    std::vector<OpenedApplication> openedApplications() const;
    // While set, openApplication completes with this error instead of opening.
    void failOpeningApplications(std::optional<Error> error);

private:
    // Ends the process as quitting would; false when it does not run.
    bool removeProcess(int processIdentifier);
    // Tells the observers on the notification queue; call without the lock.
    void post(WorkspaceEvent event, RunningApplication application);
    std::optional<RunningApplication> runningLocked(int processIdentifier) const;

    struct InstalledApp {
        std::string name;
        std::string path;
        ActivationPolicy activationPolicy;
    };

    SimFileSystem& files_;
    mutable std::mutex mutex_;
    std::map<std::string, InstalledApp> installed_;
    std::vector<RunningApplication> running_;
    int nextProcessIdentifier_ = 501;
    std::vector<std::string> openedURLs_;
    std::optional<int> frontmost_;
    std::set<int> hidden_;
    std::set<int> refusing_;
    std::vector<Activation> activations_;
    Listener listener_;
    DispatchQueue* notificationQueue_ = nullptr;
    SimMetadata* spotlight_ = nullptr;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObservation_ = 1;
    std::set<std::string> handledSchemes_;
    std::set<int> refusingTermination_;
    std::set<int> refusingForceTermination_;
    std::vector<Termination> terminations_;
    std::vector<std::string> revealedPaths_;
    std::vector<OpenedApplication> openedApplications_;
    std::optional<Error> openApplicationError_;
    WeakPtrFactory<SimWorkspace> weakFactory_{this};
};

}  // namespace qvt::sim
