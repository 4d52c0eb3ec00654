/*
 * Answers web pages that read or change the settings store. An update passes through a chain of
 * checks: the payload's shape, the two permission gates, then the store itself. A gate returns an
 * empty optional to let the update through, or a finished failure response that ends it. Each gate
 * reads the payload itself and ignores every path but its own, so one update asks for the
 * permissions of at most one setting.
 */
#include "app/SettingsRequestHandlers.h"

#include <string_view>

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

JSONValue::Object missingPayload(const std::vector<PermissionKind>& missing) {
    JSONValue::Array kinds;
    for (PermissionKind kind : missing) kinds.emplace_back(rawValue(kind));
    return {{"missing", std::move(kinds)}};
}

// The access requests this serves answer only yes or no, so every no is published as denied,
// whatever its reason.
PermissionStatus grantedOrDenied(bool granted) {
    return granted ? PermissionStatus::granted : PermissionStatus::denied;
}

// True when the request switches the setting at `path` on with the JSON boolean true; other values
// go straight to the store, which decides whether it takes them.
bool switchesOn(const BridgeCall& call, std::string_view path) {
    Result<std::string> requested = requireString(call.payload, "path");
    Result<bool> value = requireBool(call.payload, "value");
    // `value` tells whether a boolean was read and `*value` which one. A payload with "value":
    // false is read successfully but still gives false here, so switching a setting off never asks
    // for a permission.
    return requested && *requested == path && value && *value;
}

}  // namespace

SettingsRequestHandlers::SettingsRequestHandlers(Dependencies d)
    : settingsStore_(d.settingsStore),
      permissionCenter_(d.permissionCenter),
      accessibility_(d.accessibility),
      windowServer_(d.windowServer),
      screenCapture_(d.screenCapture),
      events_(d.events),
      coordinator_(std::move(d.coordinator)) {}

void SettingsRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("settings.snapshot", *this, &SettingsRequestHandlers::handleSettingsSnapshot);
    table.bind("settings.update", *this, &SettingsRequestHandlers::handleSettingsUpdate);
}

JSONValue::Object SettingsRequestHandlers::settingsSnapshotPayload(const SettingsSnapshot& snapshot) {
    return snapshot.toJSON();
}

std::vector<PermissionKind> SettingsRequestHandlers::missingMiddleClickPermissions() const {
    std::vector<PermissionKind> missing;
    if (permissionCenter_.status(PermissionKind::inputMonitoring) != PermissionStatus::granted) {
        missing.push_back(PermissionKind::inputMonitoring);
    }
    // Accessibility counts as missing unless the process is trusted and may also post events;
    // failing either one adds the same kind once. TrustPrompt::none keeps this a plain check,
    // since the gate makes its requests separately.
    if (!accessibility_.isProcessTrusted(TrustPrompt::none) || !windowServer_.preflightPostEventAccess()) {
        missing.push_back(PermissionKind::accessibility);
    }
    return missing;
}

BridgeResponse SettingsRequestHandlers::handleSettingsSnapshot(const BridgeCall& call) {
    return call.succeed(settingsSnapshotPayload(settingsStore_.snapshot()));
}

std::optional<BridgeResponse> SettingsRequestHandlers::trackpadPermissionGate(const BridgeCall& call) {
    if (!switchesOn(call, "trackpad.middleClick.enabled")) return std::nullopt;
    events_.publishPermissionChanged(PermissionKind::inputMonitoring,
                                     grantedOrDenied(windowServer_.requestListenEventAccess()));
    events_.publishPermissionChanged(PermissionKind::accessibility,
                                     permissionCenter_.request(PermissionKind::accessibility));
    // Both permissions are requested before this check, so one refusal does not hide the other.
    // The verdict comes from a fresh check and not from the results just published, and the
    // failure lists everything still lacking.
    std::vector<PermissionKind> missing = missingMiddleClickPermissions();
    if (missing.empty()) return std::nullopt;
    coordinator_()->openInFront(WindowCase::securityDialog);
    return call.fail("permission_required", "Grant permissions before enabling trackpad middle click",
                     missingPayload(missing));
}

// Unlike the trackpad gate, this one decides directly on the result of the access request, so the
// published status and the verdict always agree.
std::optional<BridgeResponse> SettingsRequestHandlers::windowPreviewPermissionGate(const BridgeCall& call) {
    if (!switchesOn(call, "taskbar.showWindowPreviews")) return std::nullopt;
    bool granted = screenCapture_.requestAccess();
    events_.publishPermissionChanged(PermissionKind::screenRecording, grantedOrDenied(granted));
    if (granted) return std::nullopt;
    coordinator_()->openInFront(WindowCase::securityDialog);
    return call.fail("permission_required", "Grant Screen Recording before enabling window previews",
                     missingPayload({PermissionKind::screenRecording}));
}

BridgeResponse SettingsRequestHandlers::handleSettingsUpdate(const BridgeCall& call) {
    Result<std::string> path = requireString(call.payload, "path");
    if (!path) return call.fail(path.error());
    Result<JSONValue> value = requireValue(call.payload, "value");
    if (!value) return call.fail(value.error());
    if (auto refused = trackpadPermissionGate(call)) return std::move(*refused);
    if (auto refused = windowPreviewPermissionGate(call)) return std::move(*refused);

    // Reached only after both gates let the update through, because a successful call here already
    // notifies the store's observers.
    Result<SettingsSnapshot> updated = settingsStore_.applyUpdate(*path, *value);
    if (!updated) {
        if (updated.error().code == SettingsStore::kSaveFailed) {
            // The store kept the old settings, so the change must not look accepted.
            return call.fail("save_failed", "Settings could not be saved");
        }
        // Every store error other than a failed save is reported under this one code, without the
        // store's own details.
        return call.fail("invalid_payload", "Unsupported settings update");
    }
    return call.succeed(settingsSnapshotPayload(*updated));
}

}  // namespace qvt
