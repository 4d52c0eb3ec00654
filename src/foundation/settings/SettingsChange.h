// SettingsChange: one accepted settings update, as the settings store tells its observers.
//
//   auto observer = ScopedSettingsObserver(store, store.addObserver([](const SettingsChange& change) {
//       if (change.path == "taskbar.autoHide") ...
//   }));
//
// A plain value; no thread affinity.
#pragma once

#include <string>

#include "foundation/settings/SettingsSnapshot.h"

namespace qvt {

// Who asked for an update, which decides how far the shell follows it. The settings window's
// updates bring every part of the shell in line with the whole new settings; a quick toggle from a
// taskbar menu flips one taskbar setting, and only the panels and the pages follow it.
enum class SettingsUpdateOrigin { settingsWindow, quickToggle };

struct SettingsChange {
    // The dotted path of the field that changed ("taskbar.theme").
    std::string path;
    // The new settings with the running application's AboutSnapshot.
    SettingsSnapshot snapshot;
    SettingsUpdateOrigin origin = SettingsUpdateOrigin::settingsWindow;
};

}  // namespace qvt
