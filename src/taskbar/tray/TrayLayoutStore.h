// TrayLayoutStore: where each tray icon goes, in the tray itself (visible) or in its overflow popup,
// and in which order, kept as JSON data in the user defaults under "tray.layout".
//
//   TrayLayoutStore store(preferences, log);
//   TrayAppSnapshot tray = store.arrange(provider.runningTrayApps());
//   store.moveItem("com.example.clock", TrayTarget::overflow, 0, tray);   // the user dragged it
//
// The stored layout is the user's and outlives the applications in it: identifiers of applications
// that are not running keep their place, so an application that starts after the shell (or whose
// icon is drawn late) comes back where the user put it; past `maxStoredIdentifiers` the last absent
// ones are let go. Applications never seen before are placed once: while no stored application
// runs (on the very first layout, or when none of the stored ones has started) the first four (by
// name) become visible and the rest overflow, otherwise new ones join the end of the overflow. A list that is still waiting for icons is
// arranged for display but never saved, so a half-known desktop cannot rewrite the layout.
//
// The store keeps nothing in memory: every operation reads the stored value anew. A stored value
// that cannot be read is logged and treated as no layout; before it is first overwritten its bytes
// are kept under "tray.layout.unreadable". Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "taskbar/tray/TrayApp.h"
#include "taskbar/tray/TrayLayout.h"

namespace qvt {

enum class TrayTarget { visible, overflow };

class TrayLayoutStore {
public:
    static constexpr std::string_view kStorageKey = "tray.layout";
    static constexpr std::string_view kUnreadableKey = "tray.layout.unreadable";
    // How many applications the first layout shows in the tray itself.
    static constexpr std::size_t defaultVisibleCount = 4;
    // How many identifiers a saved layout keeps at most; running applications are always kept.
    static constexpr std::size_t maxStoredIdentifiers = 64;

    TrayLayoutStore(Preferences& defaults, LogSink& log);

    // The stored orders; both empty when nothing usable is stored.
    TrayLayout loadLayout() const;
    // Writes the orders under the key; an encoding or writing failure is logged and leaves the
    // stored value as it was.
    Result<void> saveLayout(const TrayLayout& layout);

    // The running applications in the two groups, in stored order; places (and, for a complete
    // list, saves) applications the layout does not know yet.
    TrayAppSnapshot arrange(const RunningTrayApps& running);

    // Moves the application to `displayedIndex` in the target group as `displayed` shows it (the
    // group without the moved icon; a negative index counts as 0, one past the end appends), keeps
    // the places of stored applications that are not running, and saves. The application need not
    // be running.
    void moveItem(const std::string& bundleIdentifier, TrayTarget target, std::int64_t displayedIndex,
                  const TrayAppSnapshot& displayed);

private:
    void keepUnreadableValueAside();

    Logger logger_;
    Preferences& defaults_;
};

// The placement rule on its own: the groups to show, and the layout to save when one must be saved.
struct TrayArrangement {
    TrayAppSnapshot snapshot;
    std::optional<TrayLayout> layoutToSave;
};
TrayArrangement arrangeTray(const TrayLayout& stored, const RunningTrayApps& running);

// The move rule on its own: the stored layout after the move.
TrayLayout moveInTrayLayout(TrayLayout stored, const std::string& bundleIdentifier, TrayTarget target,
                            std::int64_t displayedIndex, const TrayAppSnapshot& displayed);

}  // namespace qvt
