// SimScenarioNotifications: the "notifications" section of a scenario file (see SimScenario.h for
// the format): Notification Center's records and the banners it shows.
//
// Thread affinity: none; plain values and functions.
#pragma once

#include <simdjson.h>

#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt::sim {

class SimMac;

struct ScenarioNotification {
    std::string app;  // the posting application's bundle identifier
    std::string title;
    std::string body;
    double minutesAgo = 0;  // delivered this long before the scenario is applied
    bool presented = false;
    bool onScreen = false;
    bool archived = false;  // the payload is a keyed archive rather than a request dictionary
    bool operator==(const ScenarioNotification&) const = default;
};

Result<std::vector<ScenarioNotification>> readScenarioNotifications(simdjson::dom::element value);
// Posts them to the simulated Notification Center, oldest first, dated from its wall clock. Any
// notification grants Full Disk Access; one on screen grants Accessibility too.
Result<void> applyScenarioNotifications(const std::vector<ScenarioNotification>& notifications, SimMac& mac);

}  // namespace qvt::sim
