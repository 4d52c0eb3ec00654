/*
 * Serves page requests about permissions, System Settings, AirDrop, the user profile, sleep and
 * screen locking. Each handler checks its payload where it needs one, calls the injected services
 * and turns their result into a success or a coded failure. Only the permission request publishes
 * events: once before its response, and again if the completion it handed over runs. The handlers
 * share the injected dependencies and store nothing between requests.
 */
#include "app/SystemRequestHandlers.h"

#include <algorithm>

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// An unknown permission name gives the same error as a missing key, so callers handle a single
// failure and otherwise hold a valid kind.
Result<PermissionKind> requirePermission(const Payload& payload) {
    Result<std::string> raw = requireString(payload, "permission");
    if (!raw) return raw.error();
    if (auto kind = permissionKindFromRawValue(*raw)) return *kind;
    return missingKey("permission");
}

JSONValue::Object permissionPayload(PermissionKind kind, PermissionStatus status) {
    return {{"permission", std::string(rawValue(kind))}, {"status", std::string(rawValue(status))}};
}

// "requested" says only that the service accepted the action, not that the machine already sleeps
// or is locked.
JSONValue::Object stateOf(bool done) {
    return {{"state", done ? "requested" : "failed"}};
}

}  // namespace

SystemRequestHandlers::SystemRequestHandlers(Dependencies dependencies)
    : d_(dependencies) {}

void SystemRequestHandlers::registerRows(BridgeMethodTable& table) {
    using S = SystemRequestHandlers;
    table.bind("permission.status", *this, &S::handlePermissionStatus);
    table.bind("permission.request", *this, &S::handlePermissionRequest);
    table.bind("system.openSettings", *this, &S::handleSystemOpenSettings);
    table.bind("system.openAirDrop", *this, &S::handleSystemOpenAirDrop);
    table.bind("system.userProfile", *this, &S::handleSystemUserProfile);
    table.bind("system.sleep", *this, &S::handleSystemSleep);
    table.bind("system.lockScreen", *this, &S::handleSystemLockScreen);
}

BridgeResponse SystemRequestHandlers::handlePermissionStatus(const BridgeCall& call) {
    Result<PermissionKind> kind = requirePermission(call.payload);
    if (!kind) return call.fail(kind.error());
    return call.succeed(permissionPayload(*kind, d_.permissionCenter.status(*kind)));
}

BridgeResponse SystemRequestHandlers::handlePermissionRequest(const BridgeCall& call) {
    Result<PermissionKind> kind = requirePermission(call.payload);
    if (!kind) return call.fail(kind.error());
    PermissionKind requested = *kind;
    // The call returns a status for the immediate answer and takes a completion for the final one.
    // The completion may run after this handler has returned, so it copies `requested` and holds
    // the handlers weakly; if they are gone, the final status is dropped.
    PermissionStatus status = d_.permissionCenter.request(
        requested, [weak = weakFactory_.weakPtr(), requested](PermissionStatus final) {
            if (auto self = weak.lock()) self->d_.events.publishPermissionChanged(requested, final);
        });
    d_.events.publishPermissionChanged(requested, status);
    return call.succeed(permissionPayload(requested, status));
}

BridgeResponse SystemRequestHandlers::handleSystemOpenSettings(const BridgeCall& call) {
    Result<std::string> pane = requireString(call.payload, "pane");
    if (!pane) return call.fail(pane.error());
    bool opened = false;
    // Permission names are tried first, so a name known to both lookups opens the privacy pane. A
    // name known to neither is a payload error, while a known pane that does not open gives
    // "open_failed".
    if (auto kind = permissionKindFromRawValue(*pane)) {
        opened = d_.permissionCenter.openPrivacyPane(*kind);
    } else if (auto named = SystemSettingsRouter::paneNamed(*pane)) {
        opened = d_.settingsRouter.open(*named);
    } else {
        return call.fail("invalid_payload", "Unsupported pane");
    }
    JSONValue::Object result{{"pane", *pane}, {"opened", opened}};
    // The failure carries the same object as a success, with "opened" false, so the page can tell
    // which pane did not open.
    if (!opened) return call.fail("open_failed", "Could not open System Settings", std::move(result));
    return call.succeed(std::move(result));
}

BridgeResponse SystemRequestHandlers::handleSystemOpenAirDrop(const BridgeCall& call) {
    if (!d_.fileSystem.fileExists(d_.airDropPath)) {
        return call.fail("airdrop_failed", "AirDrop app not found at " + d_.airDropPath);
    }
    if (!d_.workspace.openURL("file://" + d_.airDropPath)) {
        return call.fail("airdrop_failed", "Failed to open AirDrop app");
    }
    // The AirDrop window belongs to Finder, which is brought forward with all its windows.
    for (const RunningApplication& app : d_.workspace.runningApplications()) {
        if (app.bundleIdentifier != "com.apple.finder") continue;
        d_.workspace.activate(app.processIdentifier, ActivationOptions::allWindows);
        // One match is enough. If Finder is not in the list, the loop activates nothing and the
        // request still succeeds, since AirDrop itself was opened.
        break;
    }
    return call.succeed({{"state", "opened"}});
}

// Looks up the group's number by name and searches the process's supplementary groups for it. If
// "admin" were 80, groups 20, 12 and 80 would give true, and 20 and 12 alone false. A system
// without such a group gives false.
bool SystemRequestHandlers::isAdmin() const {
    std::optional<std::uint32_t> admin = d_.users.groupId("admin");
    if (!admin) return false;
    std::vector<std::uint32_t> groups = d_.users.supplementaryGroups();
    return std::find(groups.begin(), groups.end(), *admin) != groups.end();
}

BridgeResponse SystemRequestHandlers::handleSystemUserProfile(const BridgeCall& call) {
    return call.succeed(
        {{"fullName", d_.users.fullUserName()}, {"userName", d_.users.userName()}, {"isAdmin", isAdmin()}});
}

BridgeResponse SystemRequestHandlers::handleSystemSleep(const BridgeCall& call) {
    bool done = d_.actions.sleep();
    // The failure carries {"state": "failed"} next to its code, so the page can read "state" in
    // either outcome.
    if (!done) return call.fail("sleep_failed", "Could not request system sleep", stateOf(false));
    return call.succeed(stateOf(true));
}

BridgeResponse SystemRequestHandlers::handleSystemLockScreen(const BridgeCall& call) {
    bool done = d_.actions.lockScreen();
    if (!done) return call.fail("lock_failed", "Could not lock screen", stateOf(false));
    return call.succeed(stateOf(true));
}

}  // namespace qvt
