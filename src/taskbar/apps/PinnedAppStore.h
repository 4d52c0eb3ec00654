// PinnedAppStore: the ordered list of applications pinned to the taskbar, kept in the user defaults.
//
//   PinnedAppStore store({preferences, workspace, bundles, log});
//   auto pins = store.load();                                   // first run: the Dock's pins
//   auto pinned = store.pin("com.apple.Safari", std::nullopt);  // appended, at the workspace's path
//   if (!pinned) reply.fail(pinned.error());                    // "app_not_found", "save_failed"
//   store.move("com.apple.Safari", 0);
//
// The list lives under "taskbar.pinnedApps" in the standard domain as a data value, the compact
// JSON text of the pins in taskbar order; every operation reads it anew, changes it, writes it back
// and answers the resulting list. When nothing is stored the first list is the Dock's kept
// applications, or failing that the installed ones of four Apple applications.
//
// Stored text that cannot be read is never lost: the original value is kept aside under
// "taskbar.pinnedApps.unreadable" (the last few such values, newest last) and logged before
// anything replaces it, and a list of which only some elements are unusable loads the usable ones.
// A path given with a pin is taken only when it is an application bundle with the pin's identifier;
// otherwise the application is found by identifier.
//
// A path on the startup disk is stored from the disk's root ("/Applications/Safari.app"), so that
// a later run whose disk is mounted at another folder finds it there. Text of earlier runs that
// holds a path of the disk where it was mounted then still loads: the pin follows its application
// to where the workspace has it now.
//
// Thread affinity: main queue only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Result.h"
#include "platform/Workspace.h"
#include "taskbar/apps/DockPersistentApps.h"
#include "taskbar/apps/PinnedApp.h"

namespace qvt {

class PinnedAppStore {
public:
    struct Ports {
        Preferences& preferences;
        Workspace& workspace;
        const Bundles& bundles;
        LogSink& log;
        // The folder the startup disk is mounted at; empty or "/" where it is the machine's root.
        std::string diskRoot = {};
    };

    static constexpr std::string_view storageKey = "taskbar.pinnedApps";
    static constexpr std::string_view unreadableKey = "taskbar.pinnedApps.unreadable";
    static constexpr std::size_t unreadableLimit = 5;

    explicit PinnedAppStore(Ports ports);

    // The stored list; without one (or with one that cannot be read) the fallback list, saved.
    std::vector<PinnedApp> load();
    // Errors: "save_failed".
    Result<void> save(const std::vector<PinnedApp>& pins);

    // Adds the application at the end, or updates the path of its pin in place. Errors:
    // "app_not_found" (no usable path given and none installed), "save_failed".
    Result<std::vector<PinnedApp>> pin(const std::string& bundleIdentifier,
                                       const std::optional<std::string>& path);
    // Removes every pin of the identifier (none is no error); always saves. Errors: "save_failed".
    Result<std::vector<PinnedApp>> unpin(const std::string& bundleIdentifier);
    // Moves the pin to the index, clamped to the list. Errors: "save_failed".
    Result<std::vector<PinnedApp>> move(const std::string& bundleIdentifier, std::int64_t targetIndex);
    // Replaces all pins by the Dock's, or the defaults when the Dock's list cannot be read.
    Result<std::vector<PinnedApp>> resetFromDock();

    DockPinnedApps pinnedAppsFromDock() const;
    std::vector<PinnedApp> defaultPinnedApps() const;

private:
    std::optional<std::vector<PinnedApp>> readStored();
    // Pins whose stored path no longer holds their application take the path the workspace has
    // for it, if any. True when one did.
    bool relocateMovedApps(std::vector<PinnedApp>& pins) const;
    void keepAside(const PlistValue& value);
    // A stored path as a path on the disk now, and a path on the disk as it is stored.
    std::string pathOnDisk(const std::string& stored) const;
    std::string storedPath(const std::string& path) const;
    bool isOnMountedDisk(const std::string& path) const;
    std::vector<PinnedApp> fallbackPins() const;

    Preferences& preferences_;
    Workspace& workspace_;
    const Bundles& bundles_;
    std::string diskRoot_;
    Logger logger_;
};

}  // namespace qvt
