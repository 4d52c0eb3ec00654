// The windows of a scenario's application: read from the file and opened on the simulated desktop.
// Internal to SimScenario.
#pragma once

#include <simdjson.h>

#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {

Result<std::vector<SimScenario::Window>> readScenarioWindows(simdjson::dom::element value,
                                                             const std::string& path);

// Opens the windows, the first in front, on their displays. Errors: "invalid_scenario" for a
// display the desktop does not have.
Result<void> openScenarioWindows(SimMac& mac, int pid, const std::vector<SimScenario::Window>& windows);

}  // namespace qvt::sim
