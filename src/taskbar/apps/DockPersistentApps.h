// DockPersistentApps: the applications the Dock keeps, read from its preference domain.
//
//   auto dock = readDockPersistentApps(preferences, workspace, bundles);
//   if (dock.wasRead) pins = dock.pins;   // possibly none: an empty Dock is still a Dock
//
// The Dock lists its kept tiles under "persistent-apps" in "com.apple.dock": dictionaries whose
// "tile-data" holds the "bundle-identifier" and, under "file-data", the bundle's location as a URL
// text ("_CFURLString", such as "file:///Applications/Visual%20Studio%20Code.app/"). Only tiles
// that are application bundles count, each application once, at the place of its first tile.
// Plain functions; thread affinity of the ports they read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"
#include "taskbar/apps/PinnedApp.h"

namespace qvt {

inline constexpr std::string_view kDockPreferencesDomain = "com.apple.dock";
inline constexpr std::string_view kDockPersistentAppsKey = "persistent-apps";

struct DockPinnedApps {
    std::vector<PinnedApp> pins;
    // False when the Dock's domain holds no "persistent-apps" list at all.
    bool wasRead = false;
};

DockPinnedApps readDockPersistentApps(const Preferences& preferences, const Workspace& workspace,
                                      const Bundles& bundles);

// The file-system path a Dock location names: a "file:" URL (percent escapes decoded, the trailing
// slash dropped), or a text without a scheme taken as a path. Nothing for a URL of another scheme,
// a file URL of another host, or a text that is neither.
std::optional<std::string> dockLocationPath(std::string_view location);

}  // namespace qvt
