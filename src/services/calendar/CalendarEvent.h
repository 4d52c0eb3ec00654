// CalendarEvent: one calendar event as the calendar flyout lists it, made from the store's record.
//
//   auto events = makeCalendarEvents(store->events(start, end, calendars), [&] { return runtime.makeUUID();
//   }); calendarColorHex(CalendarColor{RGBComponents{1, 0, 0}});   // "#FF0000"
//
// Thread affinity: none; plain values and functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Calendar.h"

namespace qvt {

struct CalendarEvent {
    std::string id;        // the store's identifier, or a new UUID's text
    std::string title;     // "Untitled" when the event has none
    double startDate = 0;  // seconds since 1970
    double endDate = 0;
    bool isAllDay = false;
    std::optional<std::string> location;
    std::string calendarTitle;
    std::optional<std::string> calendarColorHex;  // "#RRGGBB"
    bool isDeclined = false;
    bool operator==(const CalendarEvent&) const = default;
};

// "#RRGGBB" from the colour's sRGB components: each is limited to 0...1, multiplied by 255 and cut
// toward zero. None for no colour, or a colour that has no sRGB form.
std::optional<std::string> calendarColorHex(const std::optional<CalendarColor>& color);

CalendarEvent makeCalendarEvent(const EventRecord& record, const std::function<std::string()>& makeUUID);
// In the store's order.
std::vector<CalendarEvent> makeCalendarEvents(const std::vector<EventRecord>& records,
                                              const std::function<std::string()>& makeUUID);

}  // namespace qvt
