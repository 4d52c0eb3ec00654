/*
 * Converts the store's records into the flyout's plain event values, one for each record, filling
 * in an absent identifier or title and turning the calendar's colour into hex text.
 */
#include "services/calendar/CalendarEvent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace qvt {

namespace {

// Extended-range components (below 0, above 1) and NaN would otherwise print as malformed colours.
int channel(double component) {
    // Written as a negation so that NaN is caught too: NaN > 0 is false, and casting NaN to int
    // would be undefined.
    if (!(component > 0)) return 0;
    // The cast truncates: 0.5 becomes 127.5, then 127, printed as "7F".
    return static_cast<int>(std::min(component, 1.0) * 255.0);
}

}  // namespace

std::optional<std::string> calendarColorHex(const std::optional<CalendarColor>& color) {
    if (!color || !color->sRGB) return std::nullopt;
    const auto& rgb = *color->sRGB;
    return fmt::format("#{:02X}{:02X}{:02X}", channel(rgb.red), channel(rgb.green), channel(rgb.blue));
}

CalendarEvent makeCalendarEvent(const EventRecord& record, const std::function<std::string()>& makeUUID) {
    CalendarEvent event;
    // An empty identifier counts as none. A made-up id is new at each conversion, so it cannot be
    // used to match the same event across two reads.
    event.id = record.identifier && !record.identifier->empty() ? *record.identifier : makeUUID();
    // Only an absent title is replaced; an empty one stays empty.
    event.title = record.title ? *record.title : "Untitled";
    event.startDate = record.startDate;
    event.endDate = record.endDate;
    event.isAllDay = record.isAllDay;
    event.location = record.location;
    event.calendarTitle = record.calendar.title;
    event.calendarColorHex = calendarColorHex(record.calendar.color);
    event.isDeclined = false;
    return event;
}

std::vector<CalendarEvent> makeCalendarEvents(const std::vector<EventRecord>& records,
                                              const std::function<std::string()>& makeUUID) {
    std::vector<CalendarEvent> events;
    events.reserve(records.size());
    for (const auto& record : records) events.push_back(makeCalendarEvent(record, makeUUID));
    return events;
}

}  // namespace qvt
