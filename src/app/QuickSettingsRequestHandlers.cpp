/*
 * Reads and changes system settings through the provider and reports them as one snapshot payload.
 * The set handlers share a path: read the typed argument, ask the provider for the change, take a
 * new snapshot, and let answer() publish it or attach it to an error. An unusable argument returns
 * before the provider is called. State and brightness requests concern the display of the
 * requesting web view, while the others take a snapshot without naming a display.
 */
#include "app/QuickSettingsRequestHandlers.h"

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// Keeps an unknown reading apart from false or zero: an empty optional becomes JSON null, while an
// optional holding false stays false, because the test is on the optional and not on the value
// inside it.
template <typename T>
JSONValue orNull(const std::optional<T>& value) {
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

// An absent payload, an absent key and a value that is not a number give the same error. The
// number is returned as sent, with no limits applied here.
Result<double> requireNumber(const Payload& payload, std::string_view key) {
    Result<JSONValue> value = requireValue(payload, key);
    if (!value || !value->asNumber()) return missingKey(key);
    return *value->asNumber();
}

}  // namespace

QuickSettingsRequestHandlers::QuickSettingsRequestHandlers(Dependencies d)
    : provider_(std::move(d.provider)), coordinator_(std::move(d.coordinator)), events_(d.events) {}

void QuickSettingsRequestHandlers::registerRows(BridgeMethodTable& table) {
    using Q = QuickSettingsRequestHandlers;
    table.bind("quickSettings.state", *this, &Q::handleQuickSettingsState);
    table.bind("quickSettings.setVolume", *this, &Q::handleQuickSettingsSetVolume);
    table.bind("quickSettings.setBrightness", *this, &Q::handleQuickSettingsSetBrightness);
    table.bind("quickSettings.setWifiPower", *this, &Q::handleQuickSettingsSetWifiPower);
    table.bind("quickSettings.setBluetoothPower", *this, &Q::handleQuickSettingsSetBluetoothPower);
    table.bind("quickSettings.setFocus", *this, &Q::handleQuickSettingsSetFocus);
    table.bind("quickSettings.toggleNightShift", *this, &Q::handleQuickSettingsToggleNightShift);
}

// Every key is present whatever could be read; a reading that is unavailable appears as null.
JSONValue::Object QuickSettingsRequestHandlers::quickSettingsStatePayload(const QuickSettingsSnapshot& s) {
    return {
        {"wifiOn", orNull(s.wifiOn)},
        {"wifiSSID", orNull(s.wifiSSID)},
        {"bluetoothOn", orNull(s.bluetoothOn)},
        {"focusActive", orNull(s.focusActive)},
        {"volume", orNull(s.volume)},
        {"brightness", orNull(s.brightness)},
        {"nightShiftActive", orNull(s.nightShiftActive)},
        {"nightShiftStatusText", orNull(s.nightShiftStatusText)},
        {"batteryPercent", orNull(s.batteryPercent)},
        {"batteryIsCharging", orNull(s.batteryIsCharging)},
        {"batteryTimeRemainingMinutes", orNull(s.batteryTimeRemainingMinutes)},
        {"cpuUsagePercent", orNull(s.cpuUsagePercent)},
        {"memoryUsagePercent", orNull(s.memoryUsagePercent)},
        {"gpuUsagePercent", orNull(s.gpuUsagePercent)},
        {"gpuName", orNull(s.gpuName)},
        {"deviceName", orNull(s.deviceName)},
        {"cpuName", orNull(s.cpuName)},
        {"osVersion", orNull(s.osVersion)},
        {"storageUsagePercent", orNull(s.storageUsagePercent)},
        {"networkDownloadBps", orNull(s.networkDownloadBps)},
        {"networkUploadBps", orNull(s.networkUploadBps)},
        {"displayName", orNull(s.displayName)},
        {"displayWidth", orNull(s.displayWidth)},
        {"displayHeight", orNull(s.displayHeight)},
        {"displayRefreshRate", orNull(s.displayRefreshRate)},
        {"firewallEnabled", orNull(s.firewallEnabled)},
        {"firewallStealthEnabled", orNull(s.firewallStealthEnabled)},
    };
}

// Finds the display that the requesting web view belongs to. A call without a web view gives
// nullopt and never asks for the coordinator, which is otherwise obtained afresh through
// coordinator_() on each call.
std::optional<std::uint32_t> QuickSettingsRequestHandlers::displayOf(const BridgeCall& call) const {
    if (!call.webView) return std::nullopt;
    return coordinator_()->displayIdOfWebView(*call.webView);
}

// Shared ending of the change requests. A failed change still carries the current snapshot as
// error detail, so the requester learns the actual state, but nothing is published. A successful
// one sends the same snapshot to the event and to the answer.
BridgeResponse QuickSettingsRequestHandlers::answer(const BridgeCall& call, bool changed,
                                                    QuickSettingsSnapshot snapshot, const char* failure) {
    if (!changed) return call.fail("set_failed", failure, quickSettingsStatePayload(snapshot));
    events_.publishQuickSettingsState(snapshot);
    return call.succeed(quickSettingsStatePayload(snapshot));
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsState(const BridgeCall& call) {
    return call.succeed(quickSettingsStatePayload(provider_->snapshot(displayOf(call))));
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsSetVolume(const BridgeCall& call) {
    Result<double> value = requireNumber(call.payload, "value");
    if (!value) return call.fail(value.error());
    // The change comes before the snapshot, so the payload is read after the new volume was
    // requested.
    bool changed = provider_->setVolume(*value);
    return answer(call, changed, provider_->snapshot(), "Could not set output volume");
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsSetBrightness(const BridgeCall& call) {
    Result<double> value = requireNumber(call.payload, "value");
    if (!value) return call.fail(value.error());
    // Looked up once and used for both the change and the reading, so the answer describes the
    // same display whose brightness was set.
    std::optional<std::uint32_t> display = displayOf(call);
    bool changed = provider_->setBrightness(*value, display);
    return answer(call, changed, provider_->snapshot(display), "Could not set display brightness");
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsSetWifiPower(const BridgeCall& call) {
    Result<bool> enabled = requireBool(call.payload, "enabled");
    // This tests whether a value could be read, not the value itself: {"enabled": false} gives a
    // successful result holding false and goes on to switch the power off. The same holds for
    // Bluetooth and Focus below.
    if (!enabled) return call.fail(enabled.error());
    bool changed = provider_->setWiFiPower(*enabled);
    return answer(call, changed, provider_->snapshot(), "Could not set Wi-Fi power");
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsSetBluetoothPower(const BridgeCall& call) {
    Result<bool> enabled = requireBool(call.payload, "enabled");
    if (!enabled) return call.fail(enabled.error());
    bool changed = provider_->setBluetoothPower(*enabled);
    QuickSettingsSnapshot snapshot = provider_->snapshot();
    // The controller may take a moment to report its new state; the change itself was confirmed.
    if (changed) snapshot.bluetoothOn = *enabled;
    return answer(call, changed, std::move(snapshot), "Could not set Bluetooth power");
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsSetFocus(const BridgeCall& call) {
    Result<bool> enabled = requireBool(call.payload, "enabled");
    if (!enabled) return call.fail(enabled.error());
    bool changed = provider_->setFocus(*enabled);
    QuickSettingsSnapshot snapshot = provider_->snapshot();
    // As with Bluetooth, a confirmed change overrides the reading: if true was requested and the
    // snapshot still says false, the payload says true. After a failure the reading is left alone
    // and goes out with the error.
    if (changed) snapshot.focusActive = *enabled;
    return answer(call, changed, std::move(snapshot), "Could not set Focus");
}

BridgeResponse QuickSettingsRequestHandlers::handleQuickSettingsToggleNightShift(const BridgeCall& call) {
    // The request carries no value, so the target is the opposite of the current status: active
    // leads to setNightShift(false). When the status cannot be read there is nothing to invert;
    // the && then skips the call and the request is answered as a failed change.
    std::optional<NightShiftStatus> status = provider_->nightShiftStatus();
    bool changed = status && provider_->setNightShift(!status->active);
    return answer(call, changed, provider_->snapshot(), "Could not toggle Night Shift");
}

}  // namespace qvt
