// SystemRequestHandlers: the permission and system requests of the bridge: a permission's status and
// asking for it, System Settings panes, AirDrop, the user's profile, sleep and the screen lock.
//
//   SystemRequestHandlers system({.permissionCenter = permissions, ..., .events = app});
//   system.registerRows(table);
//
// Asking for a permission publishes "permission.changed" twice: with the status the request answered
// and with the final one its completion reports (later, for an undecided calendar permission).
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <string>

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/permissions/PermissionCenter.h"
#include "platform/FileSystem.h"
#include "platform/SystemControls.h"
#include "platform/Workspace.h"
#include "services/system/SystemActionProvider.h"
#include "services/system/SystemSettingsRouter.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class SystemRequestHandlers {
public:
    static constexpr const char* kAirDropPath =
        "/System/Library/CoreServices/Finder.app/Contents/Applications/AirDrop.app";

    struct Dependencies {
        PermissionCenter& permissionCenter;
        SystemSettingsRouter& settingsRouter;
        SystemActionProvider& actions;
        FileSystem& fileSystem;
        Workspace& workspace;
        UserAccounts& users;
        AppEvents& events;
        // Where Finder's AirDrop application is; elsewhere only in tests.
        std::string airDropPath = kAirDropPath;
    };

    explicit SystemRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handlePermissionStatus(const BridgeCall& call);
    BridgeResponse handlePermissionRequest(const BridgeCall& call);
    BridgeResponse handleSystemOpenSettings(const BridgeCall& call);
    BridgeResponse handleSystemOpenAirDrop(const BridgeCall& call);
    BridgeResponse handleSystemUserProfile(const BridgeCall& call);
    BridgeResponse handleSystemSleep(const BridgeCall& call);
    BridgeResponse handleSystemLockScreen(const BridgeCall& call);

    // Whether the process is in the "admin" group.
    bool isAdmin() const;

private:
    Dependencies d_;
    // Completions that come later reach the events only while the area exists.
    WeakPtrFactory<SystemRequestHandlers> weakFactory_{this};
};

}  // namespace qvt
