// SimScenarioSystem: the "system" section of a scenario, the simulated Mac's settings as the
// quick-settings flyout shows them.
//
//   "system": {"volume": 35, "brightness": 80, "wifiOn": true, "wifiNetwork": "Home",
//              "bluetoothOn": false, "focus": true, "nightShift": false, "firewall": true,
//              "battery": 64}                    // percent; false: a Mac without a battery
//
// Every key is optional; levels are percentages from 0 to 100. Plain functions; no thread affinity.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>

#include "platform/Result.h"
#include "platform/sim/SimSystemSettings.h"

namespace qvt::sim {

struct ScenarioSystemSettings {
    std::optional<double> volume;
    std::optional<double> brightness;
    std::optional<bool> wifiOn;
    std::optional<std::string> wifiNetwork;
    std::optional<bool> bluetoothOn;
    std::optional<bool> focus;
    std::optional<bool> nightShift;
    std::optional<bool> firewall;
    // Nothing: as the simulated Mac has it; a percentage; -1: no battery.
    std::optional<double> battery;
};

// Errors: "invalid_scenario" naming the key ("system.volume: must be a number from 0 to 100").
Result<ScenarioSystemSettings> readScenarioSystemSettings(simdjson::dom::element value);
void applyScenarioSystemSettings(const ScenarioSystemSettings& settings, SimSystemSettings& system);

}  // namespace qvt::sim
