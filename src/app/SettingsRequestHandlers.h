// SettingsRequestHandlers: the settings requests of the bridge, "settings.snapshot" and
// "settings.update", with the permission gates in front of two settings.
//
//   SettingsRequestHandlers settings({.settingsStore = store, ..., .events = app});
//   settings.registerRows(table);
//   auto missing = settings.missingMiddleClickPermissions();   // also read at start-up
//
// An accepted update changes the settings store, whose observers bring the shell in line with it
// (SettingsReaction); a refused one changes nothing. Switching trackpad middle click or window
// previews on first asks for the permissions they need, publishes what each request returned as
// "permission.changed", and refuses while one is missing, showing the security dialog.
// Thread affinity: main queue only.
#pragma once

#include <optional>
#include <vector>

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/CoordinatorAccess.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Accessibility.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"

namespace qvt {

class SettingsRequestHandlers {
public:
    struct Dependencies {
        SettingsStore& settingsStore;
        PermissionCenter& permissionCenter;
        Accessibility& accessibility;
        WindowServer& windowServer;
        ScreenCapture& screenCapture;
        AppEvents& events;
        // The window coordinator, for the requests that use panels.
        CoordinatorAccess coordinator;
    };

    explicit SettingsRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    // "settings.snapshot": the settings JSON of the current settings. Never fails.
    BridgeResponse handleSettingsSnapshot(const BridgeCall& call);
    // "settings.update" {"path", "value"}: the settings JSON of the updated settings.
    BridgeResponse handleSettingsUpdate(const BridgeCall& call);

    // The settings JSON of a snapshot: eight keys, every field present.
    static JSONValue::Object settingsSnapshotPayload(const SettingsSnapshot& snapshot);

    // The permissions trackpad middle click still lacks, input monitoring first; empty when none.
    std::vector<PermissionKind> missingMiddleClickPermissions() const;

private:
    std::optional<BridgeResponse> trackpadPermissionGate(const BridgeCall& call);
    std::optional<BridgeResponse> windowPreviewPermissionGate(const BridgeCall& call);

    SettingsStore& settingsStore_;
    PermissionCenter& permissionCenter_;
    Accessibility& accessibility_;
    WindowServer& windowServer_;
    ScreenCapture& screenCapture_;
    AppEvents& events_;
    CoordinatorAccess coordinator_;
};

}  // namespace qvt
