// The settings requests of AppDelegate: "settings.snapshot", "settings.update" with the permission
// gates in front of two settings, and the "settings.changed" and "permission.changed" events.
#include "app/AppDelegate.h"
#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// Builds the detail object of a "permission_required" refusal. Two missing kinds give {"missing":
// [first, second]}, the raw values in the order of the vector.
JSONValue::Object missingPayload(const std::vector<PermissionKind>& missing) {
    JSONValue::Array kinds;
    for (PermissionKind kind : missing) kinds.emplace_back(rawValue(kind));
    return {{"missing", std::move(kinds)}};
}

PermissionStatus grantedOrDenied(bool granted) {
    return granted ? PermissionStatus::granted : PermissionStatus::denied;
}

// True when the request switches the setting at `path` on with the JSON boolean true; other values
// go straight to the store, which decides whether it takes them.
bool switchesOn(const BridgeCall& call, std::string_view path) {
    // A missing or mistyped field makes the answer false, not an error; handleSettingsUpdate() has
    // already answered for an absent path or value before the gates run.
    Result<std::string> requested = requireString(call.payload, "path");
    Result<bool> value = requireBool(call.payload, "value");
    return requested && *requested == path && value && *value;
}

}  // namespace

JSONValue::Object AppDelegate::settingsSnapshotPayload(const SettingsSnapshot& snapshot) {
    return snapshot.toJSON();
}

void AppDelegate::publishSettingsChanged(const SettingsSnapshot& snapshot) {
    settingsChanged_.publish(bridge_.get(), snapshot);
}

void AppDelegate::publishPermissionChanged(PermissionKind kind, PermissionStatus status) {
    if (!bridge_) return;
    bridge_->broadcastEvent("permission.changed",
                            JSONValue::Object{{"permission", std::string(rawValue(kind))},
                                              {"status", std::string(rawValue(status))}});
}

// Reads the current state in a fixed order, input monitoring first; an empty result means middle
// click may be enabled.
std::vector<PermissionKind> AppDelegate::missingMiddleClickPermissions() {
    std::vector<PermissionKind> missing;
    if (permissionCenter_.status(PermissionKind::inputMonitoring) != PermissionStatus::granted) {
        missing.push_back(PermissionKind::inputMonitoring);
    }
    // Accessibility counts as held only when the process is trusted and may also post events. A
    // trusted process without post access is therefore still listed, and an untrusted one is not
    // asked about posting at all.
    if (!platform_.accessibility.isProcessTrusted(TrustPrompt::none) ||
        !platform_.windowServer.preflightPostEventAccess()) {
        missing.push_back(PermissionKind::accessibility);
    }
    return missing;
}

void AppDelegate::showSecurityDialog(AppWindowCoordinator& coordinator) {
    coordinator.open(WindowCase::securityDialog, nullptr);
    coordinator.bringToFront(WindowCase::securityDialog);
}

BridgeResponse AppDelegate::handleSettingsSnapshot(const BridgeCall& call) {
    return call.succeed(settingsSnapshotPayload(settingsStore_.snapshot()));
}

// An empty return lets the update go on; a response is the refusal that handleSettingsUpdate()
// sends back before the store is touched. Switching the setting off asks for nothing.
std::optional<BridgeResponse> AppDelegate::trackpadPermissionGate(const BridgeCall& call) {
    if (!switchesOn(call, "trackpad.middleClick.enabled")) return std::nullopt;
    // Both permissions are requested and published before anything is decided, so a denied first
    // one does not keep the second from being asked for in the same attempt.
    publishPermissionChanged(PermissionKind::inputMonitoring,
                             grantedOrDenied(platform_.windowServer.requestListenEventAccess()));
    publishPermissionChanged(PermissionKind::accessibility,
                             permissionCenter_.request(PermissionKind::accessibility));
    // The decision rests on a new reading, not on the two results above, because accessibility
    // here also depends on post-event access.
    std::vector<PermissionKind> missing = missingMiddleClickPermissions();
    if (missing.empty()) return std::nullopt;
    showSecurityDialog(call.coordinator);
    return call.fail("permission_required", "Grant permissions before enabling trackpad middle click",
                     missingPayload(missing));
}

std::optional<BridgeResponse> AppDelegate::windowPreviewPermissionGate(const BridgeCall& call) {
    if (!switchesOn(call, "taskbar.showWindowPreviews")) return std::nullopt;
    // One permission is involved, so the result of the request itself decides; it is published
    // whether granted or denied.
    bool granted = platform_.screenCapture.requestAccess();
    publishPermissionChanged(PermissionKind::screenRecording, grantedOrDenied(granted));
    if (granted) return std::nullopt;
    showSecurityDialog(call.coordinator);
    return call.fail("permission_required", "Grant Screen Recording before enabling window previews",
                     missingPayload({PermissionKind::screenRecording}));
}

// Works in a fixed order: payload checks, permission gates, store, windows, event, dock, reply.
// Each early return leaves the later steps undone, so a refused request changes no stored setting.
BridgeResponse AppDelegate::handleSettingsUpdate(const BridgeCall& call) {
    Result<std::string> path = requireString(call.payload, "path");
    if (!path) return call.fail(path.error());
    Result<JSONValue> value = requireValue(call.payload, "value");
    if (!value) return call.fail(value.error());
    // The gates look for different paths, so at most one of them acts on a request. Both must stay
    // ahead of applyUpdate(), or a setting would be stored before its permission was there.
    if (auto refused = trackpadPermissionGate(call)) return std::move(*refused);
    if (auto refused = windowPreviewPermissionGate(call)) return std::move(*refused);

    Result<SettingsSnapshot> updated = settingsStore_.applyUpdate(*path, *value);
    if (!updated) {
        if (updated.error().code == SettingsStore::kSaveFailed) {
            // The store kept the old settings, so the change must not look accepted.
            return call.fail("save_failed", "Settings could not be saved");
        }
        // Every store error other than a failed save ends up here, whatever its own code was.
        return call.fail("invalid_payload", "Unsupported settings update");
    }
    // Reached only once the store has taken the update. The event, the dock setting and the reply
    // all use the snapshot it returned, so the pages and the caller see the same state.
    call.coordinator.relayoutWindows();
    call.coordinator.updateTaskbarAutoHide();
    publishSettingsChanged(*updated);
    dockIntegrationController_.apply(updated->dock.hideDockOnLaunch);
    // Not part of this build yet: trackpad middle click, which takes its new settings here.
    return call.succeed(settingsSnapshotPayload(*updated));
}

}  // namespace qvt
