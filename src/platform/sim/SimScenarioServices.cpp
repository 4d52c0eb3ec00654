/*
 * Turns the calendar, event and input-source sections from JSON into plain structs, then loads
 * those into the simulated Mac in a separate step. The readers combine small helpers that check
 * one value with walkers that call back for each object member or array item, extending a path
 * such as events[2].start for the error text. The first error ends the reading of a section.
 * Calendars have to be read before events, which are checked against them; the apply functions
 * rely on those checks and do not repeat them.
 */
#include "platform/sim/SimScenarioServices.h"

#include <ctime>

#include "platform/sim/SimMac.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;

Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + path + ": " + why);
}

// Moves a read value into its field, or passes the reading's error on.
template <typename T, typename Field>
Result<void> store(Result<T> read, Field& field) {
    if (!read) return read.error();
    field = std::move(*read);
    return {};
}

Result<std::string> text(element value, const std::string& path) {
    if (!value.is_string()) return invalid(path, "must be a string");
    // The type test above is what permits value_unsafe, which skips simdjson's own error check.
    // The string is copied because simdjson hands out a view into the parser's memory.
    return std::string(value.get_string().value_unsafe());
}

Result<RGBComponents> colour(element value, const std::string& path) {
    auto written = text(value, path);
    QVT_TRY(written);
    bool wellFormed = written->size() == 7 && written->front() == '#' &&
                      written->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!wellFormed) return invalid(path, "must be a colour written #RRGGBB");
    auto rgb = std::stoul(written->substr(1), nullptr, 16);
    // Shifts one byte down and scales it to the range 0 to 1: #FF8000 gives 255/255 = 1, 128/255 =
    // about 0.502, and 0.
    auto channel = [&](int shift) { return static_cast<double>((rgb >> shift) & 0xFF) / 255.0; };
    return RGBComponents{channel(16), channel(8), channel(0)};
}

// "HH:MM" as minutes after midnight; "24:00" ends a day.
Result<int> clockTime(element value, const std::string& path) {
    auto written = text(value, path);
    QVT_TRY(written);
    int hours = -1, minutes = -1;
    bool wellFormed = written->size() == 5 && (*written)[2] == ':' &&
                      std::sscanf(written->c_str(), "%2d:%2d", &hours, &minutes) == 2;
    int total = hours * 60 + minutes;
    // The limit is on the total, not on the hour, so 24:00 passes as 1440 while 24:01, which is
    // 1441, is refused. The sign tests catch input such as -1:30, which has the right length and
    // colon.
    if (!wellFormed || hours < 0 || minutes < 0 || minutes > 59 || total > 24 * 60)
        return invalid(path, "must be a time of day written HH:MM");
    return total;
}

// Calls `read` with each member's key, value and dotted path, stopping at the first error. Absent
// keys go unreported, so callers check required ones afterwards. A repeated key calls `read`
// again, and for a plain field the later value wins.
template <typename Read>
Result<void> eachMember(element value, const std::string& path, Read read) {
    if (!value.is_object()) return invalid(path, "must be an object");
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto field : members)
        QVT_TRY(read(std::string(field.key), field.value, path + "." + std::string(field.key)));
    return {};
}

template <typename Read>
Result<void> eachItem(element value, const std::string& path, Read read) {
    if (!value.is_array()) return invalid(path, "must be an array");
    std::size_t index = 0;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) QVT_TRY(read(item, path + "[" + std::to_string(index++) + "]"));
    return {};
}

// Keys may come in any order and each is stored on its own, so checks that involve two fields,
// such as start before end, wait in readScenarioEvents until the whole object is read.
Result<void> readEventMember(ScenarioEvent& event, const std::string& key, element value,
                             const std::string& at) {
    if (key == "title") return store(text(value, at), event.title);
    if (key == "calendar") return store(text(value, at), event.calendar);
    if (key == "location") return store(text(value, at), event.location);
    if (key == "start") return store(clockTime(value, at), event.startMinute);
    if (key == "end") return store(clockTime(value, at), event.endMinute);
    if (key == "allDay") {
        if (!value.is_bool()) return invalid(at, "must be true or false");
        event.isAllDay = bool(value.get_bool().value_unsafe());
        return {};
    }
    if (key == "day") {
        // Negative days lie in the past. The range is tested before the narrowing to int, and 1.0
        // is refused because simdjson reads it as a double.
        if (!value.is_int64() || std::llabs(value.get_int64().value_unsafe()) > 3660)
            return invalid(at, "must be a whole number of days from today");
        event.day = static_cast<int>(value.get_int64().value_unsafe());
        return {};
    }
    return invalid(at, "unknown key");
}

}  // namespace

Result<std::vector<ScenarioCalendar>> readScenarioCalendars(element value) {
    std::vector<ScenarioCalendar> calendars;
    QVT_TRY(eachItem(value, "calendars", [&](element item, const std::string& path) -> Result<void> {
        ScenarioCalendar calendar;
        QVT_TRY(eachMember(
            item, path, [&](const std::string& key, element member, const std::string& at) -> Result<void> {
                if (key == "id") return store(text(member, at), calendar.id);
                if (key == "title") return store(text(member, at), calendar.title);
                if (key == "color") return store(colour(member, at), calendar.color);
                return invalid(at, "unknown key");
            }));
        // Tested after the walk because an absent id leaves the string empty, just as an empty one
        // does. Events find their calendar by id, so it must also differ from those already
        // accepted.
        if (calendar.id.empty()) return invalid(path + ".id", "must not be empty");
        for (const auto& earlier : calendars)
            if (earlier.id == calendar.id) return invalid(path + ".id", "repeats " + calendar.id);
        calendars.push_back(std::move(calendar));
        return {};
    }));
    return calendars;
}

Result<std::vector<ScenarioEvent>> readScenarioEvents(element value,
                                                      const std::vector<ScenarioCalendar>& calendars) {
    std::vector<ScenarioEvent> events;
    QVT_TRY(eachItem(value, "events", [&](element item, const std::string& path) -> Result<void> {
        ScenarioEvent event;
        QVT_TRY(eachMember(item, path, [&](const std::string& key, element member, const std::string& at) {
            return readEventMember(event, key, member, at);
        }));
        // An event without a calendar key has an empty name, which matches nothing because
        // readScenarioCalendars refuses empty ids.
        bool known = false;
        for (const auto& calendar : calendars) known = known || calendar.id == event.calendar;
        if (!known) return invalid(path + ".calendar", "names no calendar of the scenario");
        // Both minutes default to 0, so a timed event that gives neither is refused. It cannot run
        // past midnight either: 22:00 to 01:00 compares 60 with 1320 and fails, while 22:00 to
        // 24:00 passes.
        if (!event.isAllDay && event.endMinute <= event.startMinute)
            return invalid(path, "needs a start before its end, or allDay");
        events.push_back(std::move(event));
        return {};
    }));
    return events;
}

Result<ScenarioInputSources> readScenarioInputSources(element value) {
    ScenarioInputSources result;
    QVT_TRY(eachMember(
        value, "inputSources",
        [&](const std::string& key, element member, const std::string& at) -> Result<void> {
            if (key == "current") return store(text(member, at), result.current);
            if (key != "sources") return invalid(at, "unknown key");
            return eachItem(member, at, [&](element item, const std::string& path) -> Result<void> {
                InputSourceRecord record;
                // No key in the section sets this, so every listed source counts as enabled.
                record.isEnabled = true;
                QVT_TRY(eachMember(
                    item, path,
                    [&](const std::string& name, element field, const std::string& fieldAt) -> Result<void> {
                        if (name == "id") return store(text(field, fieldAt), record.id);
                        if (name == "name") return store(text(field, fieldAt), record.localizedName);
                        if (name != "languages") return invalid(fieldAt, "unknown key");
                        return eachItem(field, fieldAt,
                                        [&](element language, const std::string& languageAt) -> Result<void> {
                                            auto code = text(language, languageAt);
                                            QVT_TRY(code);
                                            record.languages.push_back(std::move(*code));
                                            return {};
                                        });
                    }));
                if (!record.id || record.id->empty()) return invalid(path + ".id", "must not be empty");
                result.sources.push_back(std::move(record));
                return {};
            });
        }));
    return result;
}

double scenarioLocalTime(double now, int days, int minutes) {
    auto seconds = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Fields beyond their usual range are left for mktime to carry over: 30 January plus 3 days is
    // day 33, which becomes 2 February, and 570 minutes become 09:30.
    local.tm_mday += days;
    local.tm_hour = 0;
    local.tm_min = minutes;
    local.tm_sec = 0;
    // Makes mktime work out whether daylight saving applies on the target day. The value from
    // localtime_r describes `now` and could put the result an hour off.
    local.tm_isdst = -1;
    return static_cast<double>(std::mktime(&local));
}

void applyScenarioCalendar(const std::vector<ScenarioCalendar>& calendars,
                           const std::vector<ScenarioEvent>& events, SimMac& mac) {
    std::vector<EventCalendar> stored;
    for (const auto& calendar : calendars) {
        std::optional<CalendarColor> color;
        if (calendar.color) color = CalendarColor{calendar.color};
        stored.push_back({calendar.id, calendar.title.empty() ? calendar.id : calendar.title, color});
    }
    std::vector<EventRecord> records;
    // Read once, so all events count from the same day even if the clock passes midnight during
    // the loop.
    double now = mac.runtime.wallClockNow();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        EventRecord record;
        record.identifier = "scenario-event-" + std::to_string(i + 1);
        record.title = event.title.empty() ? std::nullopt : std::optional(event.title);
        record.isAllDay = event.isAllDay;
        record.startDate = scenarioLocalTime(now, event.day, event.isAllDay ? 0 : event.startMinute);
        // Minute 1440 becomes the next local midnight, so an all-day event covers its day even
        // when a clock change makes it 23 or 25 hours long.
        record.endDate = scenarioLocalTime(now, event.day, event.isAllDay ? 24 * 60 : event.endMinute);
        record.location = event.location;
        // The event takes the whole calendar record, not just its id, so `stored` may be moved
        // away only after this loop.
        for (const auto& calendar : stored)
            if (calendar.identifier == event.calendar) record.calendar = calendar;
        records.push_back(std::move(record));
    }
    mac.calendar.setCalendars(std::move(stored));
    mac.calendar.setEvents(std::move(records));
}

void applyScenarioInputSources(const ScenarioInputSources& inputSources, SimMac& mac) {
    mac.inputSources.setSources(inputSources.sources);
    auto current = inputSources.current;
    // Without a named current source the first one listed is chosen; with no sources either,
    // setCurrent receives an empty optional.
    if (!current && !inputSources.sources.empty()) current = inputSources.sources.front().id;
    mac.inputSources.setCurrent(current);
}

}  // namespace qvt::sim
