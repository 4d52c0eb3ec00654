// The settings requests of AppDelegate: "settings.snapshot", "settings.update" and "settings.changed".
#include "app/AppDelegate.h"
#include "app/PayloadReaders.h"

namespace qvt {

JSONValue::Object AppDelegate::settingsSnapshotPayload(const SettingsSnapshot& snapshot) {
    return snapshot.toJSON();
}

void AppDelegate::publishSettingsChanged(const SettingsSnapshot& snapshot) {
    settingsChanged_.publish(bridge_.get(), snapshot);
}

BridgeResponse AppDelegate::handleSettingsSnapshot(const BridgeCall& call) {
    return call.succeed(settingsSnapshotPayload(settingsStore_.snapshot()));
}

BridgeResponse AppDelegate::handleSettingsUpdate(const BridgeCall& call) {
    Result<std::string> path = requireString(call.payload, "path");
    if (!path) return call.fail(path.error());
    Result<JSONValue> value = requireValue(call.payload, "value");
    if (!value) return call.fail(value.error());

    Result<SettingsSnapshot> updated = settingsStore_.applyUpdate(*path, *value);
    if (!updated) {
        if (updated.error().code == SettingsStore::kSaveFailed) {
            // The store kept the old settings, so the change must not look accepted.
            return call.fail("save_failed", "Settings could not be saved");
        }
        return call.fail("invalid_payload", "Unsupported settings update");
    }
    call.coordinator.relayoutWindows();
    call.coordinator.updateTaskbarAutoHide();
    publishSettingsChanged(*updated);
    dockIntegrationController_.apply(updated->dock.hideDockOnLaunch);
    // Not part of this build yet: trackpad middle click, which takes its new settings here.
    return call.succeed(settingsSnapshotPayload(*updated));
}

}  // namespace qvt
