// SimScenarioServices: the calendar and input-source sections of a scenario file (see SimScenario.h
// for the format), read into plain values and applied to the simulated Mac.
//
// Thread affinity: none; plain values and functions.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Calendar.h"
#include "platform/InputSources.h"
#include "platform/Result.h"

namespace qvt::sim {

class SimMac;

struct ScenarioCalendar {
    std::string id;
    std::string title;
    std::optional<RGBComponents> color;
    bool operator==(const ScenarioCalendar&) const = default;
};

// An event placed relative to the day the scenario is applied: `day` days from today, from
// `startMinute` to `endMinute` after local midnight (all-day events cover their whole day).
struct ScenarioEvent {
    std::string title;
    std::string calendar;
    int day = 0;
    bool isAllDay = false;
    int startMinute = 0;
    int endMinute = 0;
    std::optional<std::string> location;
    bool operator==(const ScenarioEvent&) const = default;
};

struct ScenarioInputSources {
    std::vector<InputSourceRecord> sources;
    std::optional<std::string> current;
    bool operator==(const ScenarioInputSources&) const = default;
};

Result<std::vector<ScenarioCalendar>> readScenarioCalendars(simdjson::dom::element value);
Result<std::vector<ScenarioEvent>> readScenarioEvents(simdjson::dom::element value,
                                                      const std::vector<ScenarioCalendar>& calendars);
Result<ScenarioInputSources> readScenarioInputSources(simdjson::dom::element value);

// Puts the calendars and events into the simulated calendar store, days counted from the simulated
// wall clock's local date, and the input sources into the simulated Text Input Sources.
void applyScenarioCalendar(const std::vector<ScenarioCalendar>& calendars,
                           const std::vector<ScenarioEvent>& events, SimMac& mac);
void applyScenarioInputSources(const ScenarioInputSources& inputSources, SimMac& mac);

// Seconds since 1970 of local midnight `days` after the local date of `now`, plus `minutes`.
double scenarioLocalTime(double now, int days, int minutes);

}  // namespace qvt::sim
