/*
 * Reads the system section into a struct of optionals and writes the ones that are set into the
 * simulated settings. An optional left empty means the scenario did not mention that setting, and
 * applying then leaves the existing state alone. Reading checks types and ranges, so applying does
 * no checks of its own and cannot fail.
 */
#include "platform/sim/SimScenarioSystem.h"

namespace qvt::sim {

namespace {

Error invalid(const std::string& key, const std::string& why) {
    return makeError("invalid_scenario", "Scenario system." + key + ": " + why);
}

// simdjson keeps 35 and 35.0 as different types, so both are accepted here. The result stays on
// the 0 to 100 scale; applyScenarioSystemSettings does the conversion.
Result<double> percent(simdjson::dom::element value, const std::string& key) {
    double number = 0;
    if (value.is_int64()) {
        number = static_cast<double>(value.get_int64().value_unsafe());
    } else if (value.is_double()) {
        number = value.get_double().value_unsafe();
    } else {
        return invalid(key, "must be a number from 0 to 100");
    }
    // Stated as a negated range so that a NaN, for which both comparisons are false, would be
    // refused too.
    if (!(number >= 0 && number <= 100)) return invalid(key, "must be a number from 0 to 100");
    return number;
}

Result<bool> flag(simdjson::dom::element value, const std::string& key) {
    if (!value.is_bool()) return invalid(key, "must be true or false");
    return bool(value.get_bool().value_unsafe());
}

}  // namespace

Result<ScenarioSystemSettings> readScenarioSystemSettings(simdjson::dom::element value) {
    if (!value.is_object()) return makeError("invalid_scenario", "Scenario system: must be an object");
    ScenarioSystemSettings s;
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        // Writes the target only after a successful read, and takes the key and value of the
        // current loop pass for the error text.
        auto readFlag = [&](std::optional<bool>& target) -> Result<void> {
            auto read = flag(field.value, key);
            QVT_TRY(read);
            target = *read;
            return {};
        };
        if (key == "volume" || key == "brightness") {
            auto read = percent(field.value, key);
            QVT_TRY(read);
            (key == "volume" ? s.volume : s.brightness) = *read;
        } else if (key == "battery") {
            // Only a literal false means no battery. true falls through to percent, which refuses
            // it because it is not a number.
            if (field.value.is_bool() && !field.value.get_bool().value_unsafe()) {
                s.battery = -1;
            } else {
                auto read = percent(field.value, key);
                QVT_TRY(read);
                s.battery = *read;
            }
        } else if (key == "wifiNetwork") {
            if (!field.value.is_string()) return invalid(key, "must be a string");
            s.wifiNetwork = std::string(field.value.get_string().value_unsafe());
        } else if (key == "wifiOn") {
            QVT_TRY(readFlag(s.wifiOn));
        } else if (key == "bluetoothOn") {
            QVT_TRY(readFlag(s.bluetoothOn));
        } else if (key == "focus") {
            QVT_TRY(readFlag(s.focus));
        } else if (key == "nightShift") {
            QVT_TRY(readFlag(s.nightShift));
        } else if (key == "firewall") {
            QVT_TRY(readFlag(s.firewall));
        } else {
            return invalid(key, "unknown key");
        }
    }
    return s;
}

void applyScenarioSystemSettings(const ScenarioSystemSettings& s, SimSystemSettings& system) {
    if (s.volume) {
        // Sets every audio element to the same level, as a fraction: 35 becomes 0.35.
        for (auto& [element, level] : system.audio.elements) level = static_cast<float>(*s.volume / 100.0);
    }
    if (s.brightness) {
        for (auto& display : system.displays.displays)
            display.brightness = static_cast<float>(*s.brightness / 100.0);
    }
    if (s.wifiOn) system.wifi.powerOn = *s.wifiOn;
    if (s.wifiNetwork) system.wifi.networkName = *s.wifiNetwork;
    if (s.bluetoothOn) system.bluetooth.powerState = *s.bluetoothOn ? 1 : 0;
    if (s.focus) {
        system.preferences.setValue("com.apple.notificationcenterui", "doNotDisturb",
                                    PreferencesHost::current, PlistValue(*s.focus));
    }
    if (s.nightShift) system.nightShift.record.active = *s.nightShift;
    if (s.firewall) system.firewallEnabled = *s.firewall;
    if (s.battery && *s.battery < 0) system.host.batteries.clear();
    // Zero is an empty battery, not a missing one, so only the negative marker clears the list
    // above. This loop changes the batteries already there and adds none.
    if (s.battery && *s.battery >= 0) {
        for (auto& battery : system.host.batteries) {
            // The cast drops any fraction, so 64.7 is stored as 64. With the maximum set to 100,
            // the current capacity reads directly as a percentage.
            battery["Current Capacity"] = PlistValue(static_cast<std::int64_t>(*s.battery));
            battery["Max Capacity"] = PlistValue(100);
        }
    }
}

}  // namespace qvt::sim
