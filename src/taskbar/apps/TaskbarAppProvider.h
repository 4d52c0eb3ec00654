// TaskbarAppProvider: the taskbar's applications: the pinned ones where they are installed now,
// the running ones that belong on the taskbar, and the frontmost one.
//
//   auto apps = TaskbarAppProvider::create({workspace, fileSystem, bundles, log, icons, pinnedStore});
//   apps->start([weak](const TaskbarAppSnapshot& snapshot) { publish(snapshot); });
//   TaskbarAppSnapshot now = apps->snapshot();
//
// It follows the workspace's launches, terminations, activations, hiding and unhiding, and calls
// the change handler with a fresh snapshot only when it differs from the last one delivered.
// Icons come from the icon cache at once (the placeholder while one renders); bundle reads go
// through a cache kept per path and modification time.
//
// A pin is shown at its stored path while the bundle there is the pinned application; otherwise
// the application is looked up by identifier, and only then is the pin's stored path rewritten. A
// pin whose application cannot be found at all is left out of the snapshot but stays stored, with
// its place, so an application on an unmounted volume or in the middle of an update comes back.
//
// Thread affinity: main queue only; the workspace's notifications arrive there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/ScopedToken.h"
#include "platform/Workspace.h"
#include "taskbar/apps/CachedBundles.h"
#include "taskbar/apps/PinnedAppStore.h"
#include "taskbar/apps/TaskbarApp.h"

namespace qvt {

class TaskbarAppProvider : public std::enable_shared_from_this<TaskbarAppProvider> {
public:
    struct Ports {
        Workspace& workspace;
        FileSystem& fileSystem;
        Bundles& bundles;
        LogSink& log;
        std::shared_ptr<AppIconCache> icons;
        PinnedAppStore& pinnedStore;
    };
    using ChangeHandler = std::function<void(const TaskbarAppSnapshot&)>;

    // The pins resolved: the applications to show, and the pins to keep stored (every loaded pin,
    // with the path of an application that really moved).
    struct ResolvedPins {
        std::vector<TaskbarApp> apps;
        std::vector<PinnedApp> kept;
        // For each shown application, the index of its pin in `kept`.
        std::vector<std::size_t> storedIndexes;
    };

    static std::shared_ptr<TaskbarAppProvider> create(Ports ports);

    // Observes the workspace (replacing earlier observation) and keeps a first snapshot without
    // calling the handler for it.
    void start(ChangeHandler onChange);
    void removeObservers();

    // A fresh snapshot; saves the pins when a pinned application moved.
    TaskbarAppSnapshot snapshot();
    // Resolves the stored pins; saves them when a pinned application moved.
    ResolvedPins resolvePinnedApps();
    std::vector<TaskbarApp> runningApps();
    std::optional<std::string> activeBundleIdentifier() const;

    // The application bundle of a pin: the path when the pinned application's bundle is there,
    // else where the workspace has it installed, else nothing.
    std::optional<std::string> applicationURL(const std::string& bundleIdentifier,
                                              const std::optional<std::string>& path) const;
    TaskbarApp makeTaskbarApp(const std::string& bundleIdentifier, const std::string& location);

    // The last snapshot computed at start or delivered to the handler, or told of as published.
    const std::optional<TaskbarAppSnapshot>& lastSnapshot() const { return lastSnapshot_; }
    void notePublished(const TaskbarAppSnapshot& snapshot) { lastSnapshot_ = snapshot; }

    PinnedAppStore& pinnedStore() { return pinnedStore_; }
    const CachedBundles& bundles() const { return bundles_; }

private:
    explicit TaskbarAppProvider(Ports ports);
    void handleWorkspaceChange();

    using ScopedObservation = ScopedToken<Workspace, WorkspaceObservation, &Workspace::removeObserver>;

    Workspace& workspace_;
    FileSystem& files_;
    CachedBundles bundles_;
    Logger logger_;
    std::shared_ptr<AppIconCache> icons_;
    PinnedAppStore& pinnedStore_;
    ChangeHandler onChange_;
    ScopedObservation observation_;
    std::optional<TaskbarAppSnapshot> lastSnapshot_;
};

}  // namespace qvt
