// TrayApp: one running menu-bar (accessory) application as the tray shows it, and the tray's two
// groups of them.
//
//   TrayAppSnapshot tray = layoutStore.arrange(provider.runningTrayApps());
//   for (const TrayApp& app : tray.visible) ...   // the icons in the bar, in the user's order
//
// Plain values; no thread affinity.
#pragma once

#include <string>
#include <vector>

namespace qvt {

struct TrayApp {
    std::string bundleIdentifier;
    std::string name;
    std::string path;        // the application bundle's folder
    std::string iconBase64;  // a 32 x 32 PNG

    bool operator==(const TrayApp&) const = default;
};

struct TrayAppSnapshot {
    std::vector<TrayApp> visible;   // shown in the tray itself
    std::vector<TrayApp> overflow;  // shown in the tray's overflow popup

    bool operator==(const TrayAppSnapshot&) const = default;
};

// The running tray applications that can be shown now, sorted by name, and those that will join
// them once their icon has been drawn. While any is still awaited the list is incomplete: it must
// not be taken for the set of running tray applications.
struct RunningTrayApps {
    std::vector<TrayApp> apps;
    std::vector<std::string> awaitingIcons;  // bundle identifiers

    bool isComplete() const { return awaitingIcons.empty(); }
};

}  // namespace qvt
