// AppEvents: the change events of the web application as the request handlers raise them.
//
//   events.publishPermissionChanged(PermissionKind::screenRecording, PermissionStatus::granted);
//
// The application controller publishes them (it keeps the last payload of each and owns the bridge
// they go out through); the handler areas see only this. Without a bridge a publication does nothing.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/permissions/PermissionKind.h"
#include "foundation/permissions/PermissionStatus.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "services/input/LanguageInputSource.h"
#include "services/quicksettings/QuickSettingsSnapshot.h"
#include "taskbar/tray/TrayApp.h"

namespace qvt {

class AppEvents {
public:
    // "settings.changed" with the settings JSON of the snapshot, to every web view.
    virtual void publishSettingsChanged(const SettingsSnapshot& snapshot) = 0;
    // "permission.changed" {"permission", "status"}, to every web view.
    virtual void publishPermissionChanged(PermissionKind kind, PermissionStatus status) = 0;
    // "taskbar.appWindowsTargetChanged" {"bundleId", "windowIds"} ("windowIds" left out when there
    // are none), to every web view.
    virtual void publishAppWindowsTargetChanged(
        const std::string& bundleId, const std::optional<std::vector<std::int64_t>>& windowIds) = 0;
    // "language.sourcesChanged" with the input-source payload, to every web view.
    virtual void publishLanguageSourcesChanged(const LanguageInputSourceSnapshot& snapshot) = 0;
    // "calendar.eventsChanged" without data, to every web view; the calendar then asks again.
    virtual void publishCalendarEventsChanged() = 0;
    // "quickSettings.stateChanged" with the state JSON of the snapshot, to every web view.
    virtual void publishQuickSettingsState(const QuickSettingsSnapshot& snapshot) = 0;
    // "tray.itemsChanged" with the tray payload, to every web view; the snapshot is kept as the
    // tray last shown either way.
    virtual void publishTrayItems(const TrayAppSnapshot& snapshot) = 0;
    // Keeps the snapshot as the tray last shown, without an event (a "tray.items" answer).
    virtual void rememberTrayItems(const TrayAppSnapshot& snapshot) = 0;

protected:
    ~AppEvents() = default;
};

}  // namespace qvt
