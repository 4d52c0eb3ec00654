// TrayAppProvider: the running menu-bar (accessory) applications the tray shows, arranged in the
// user's order, and told to its owner whenever that arrangement changes.
//
//   auto tray = TrayAppProvider::create({workspace, bundles, fileSystem, log}, iconCache, layoutStore);
//   tray->start([weak](const TrayAppSnapshot& snapshot) { ...broadcast "tray.itemsChanged"... });
//   TrayAppSnapshot now = tray->currentSnapshot();   // for "tray.items"
//   tray->refresh();                                 // an icon landed: tell the owner if it shows
//
// The tray leaves out this program, the system's own applications ("com.apple." identifiers, and
// bundles under /System, /Library or /usr) and applications without an icon of their own. An
// application whose icon is still being drawn is not shown yet, but it is not gone either: the list
// says it is awaited, so the layout is not rewritten from it, and the owner's refresh after the
// icon lands brings it in at its stored place.
//
// The provider follows the workspace's launch, termination, activation, hide and unhide
// notifications and calls its change handler only with an arrangement that differs from the last
// one it stored. Its observer holds it weakly. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/icons/AppIconCache.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/ScopedToken.h"
#include "platform/Workspace.h"
#include "taskbar/tray/TrayApp.h"
#include "taskbar/tray/TrayLayoutStore.h"

namespace qvt {

class TrayAppProvider : public std::enable_shared_from_this<TrayAppProvider> {
public:
    struct Ports {
        Workspace& workspace;
        Bundles& bundles;
        FileSystem& fileSystem;
        LogSink& log;
    };
    using ChangeHandler = std::function<void(const TrayAppSnapshot& snapshot)>;

    // What `makeTrayApp` makes of one application.
    struct Entry {
        enum class Kind { listed, leftOut, awaitingIcon };
        Kind kind = Kind::leftOut;
        std::optional<TrayApp> app;  // for `listed` only
    };

    static std::shared_ptr<TrayAppProvider> create(Ports ports, std::shared_ptr<AppIconCache> iconCache,
                                                   TrayLayoutStore& layoutStore);

    // Observes the workspace (replacing earlier observers and handler) and keeps a first arrangement,
    // which the handler is not called for.
    void start(ChangeHandler onChange);
    void removeObservers();

    // The running tray applications sorted by name (localized, case ignored, equal names in the
    // workspace's order), one entry per application however many processes it runs.
    RunningTrayApps runningTrayApps();
    Entry makeTrayApp(const std::string& bundleIdentifier, const std::string& location);

    // The running tray applications arranged by the layout store (which may save).
    TrayAppSnapshot currentSnapshot();
    // Once started: arranges again and calls the change handler when the result differs from the
    // last one.
    void refresh();
    // Arranges again for an owner that publishes the result itself, and keeps it as the last one,
    // so the next notification does not tell the same arrangement again.
    TrayAppSnapshot snapshotToPublish();

    TrayLayoutStore& layoutStore() { return layoutStore_; }
    const std::optional<TrayAppSnapshot>& lastSnapshot() const { return lastSnapshot_; }

private:
    TrayAppProvider(Ports ports, std::shared_ptr<AppIconCache> iconCache, TrayLayoutStore& layoutStore);

    std::optional<std::string> locationOf(const RunningApplication& application) const;

    using WorkspaceObserverToken = ScopedToken<Workspace, WorkspaceObservation, &Workspace::removeObserver>;

    Ports ports_;
    Logger logger_;
    std::shared_ptr<AppIconCache> iconCache_;
    TrayLayoutStore& layoutStore_;
    std::optional<std::string> ownIdentifier_;
    WorkspaceObserverToken observer_;
    ChangeHandler onChange_;
    std::optional<TrayAppSnapshot> lastSnapshot_;
};

// Whether a bundle path lies in one of the system's own folders (/System, /Library, /usr) of the
// startup disk whose "/" is at `diskRoot` (empty on a Mac), judged on its components after "." and
// ".." are resolved.
bool isSystemBundleLocation(const std::string& path, const std::string& diskRoot = {});

}  // namespace qvt
