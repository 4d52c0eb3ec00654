// Calendar: the platform's calendar store (EventKit): access to events, the calendars and the
// events of a date range, and change notifications.
//
//   auto store = calendar.makeEventStore();
//   if (calendar.authorizationStatusForEvents() == CalendarAuthorization::notDetermined)
//       store->requestFullAccessToEvents([](bool granted) { ... });   // any queue
//   auto events = store->events(start, end, store->calendarsForEvents());
//   observation_ = store->observeChanges(runtime.mainQueue(), [weak] { ... });
//
// Access is decided by the user in a system dialog (shown once, while undecided) or later in System
// Settings. Write-only access lets an application add events but not read them. A store keeps the
// events it has read; `reset` drops them so that the next read sees the database as it is now.
// Dates are seconds since 1970-01-01 UTC.
// Thread affinity: any thread. Request completions arrive on an arbitrary queue, once per request;
// change callbacks on the queue given when observing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Observation.h"
#include "platform/Runtime.h"

namespace qvt {

// EKAuthorizationStatus for events. `other` stands for any value the platform adds later.
enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly, other };

// Colour components in the sRGB colour space. Extended-range colours (Display P3 and the like)
// may have components below 0 or above 1.
struct RGBComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const RGBComponents&) const = default;
};

// A calendar's colour (its CGColor) as the platform converts it to sRGB: `sRGB` is missing when
// the colour has no sRGB form (a pattern colour, or a conversion that failed).
struct CalendarColor {
    std::optional<RGBComponents> sRGB;
    bool operator==(const CalendarColor&) const = default;
};

struct EventCalendar {
    std::string identifier;  // calendarIdentifier
    std::string title;
    std::optional<CalendarColor> color;  // none: the calendar has no colour
    bool operator==(const EventCalendar&) const = default;
};

struct EventRecord {
    std::optional<std::string> identifier;  // eventIdentifier, missing for some events
    std::optional<std::string> title;
    double startDate = 0;
    double endDate = 0;
    bool isAllDay = false;
    std::optional<std::string> location;
    EventCalendar calendar;
    bool operator==(const EventRecord&) const = default;
};

class EventStore {
public:
    virtual ~EventStore() = default;

    // Asks for full access to events, showing the system's dialog while access is undecided.
    // `completion` runs once, on an arbitrary queue, when the request is settled; `granted` is the
    // platform's answer. Callers that need the status read authorizationStatusForEvents() again.
    virtual void requestFullAccessToEvents(std::function<void(bool granted)> completion) = 0;

    // The calendars that hold events; empty without read access.
    virtual std::vector<EventCalendar> calendarsForEvents() = 0;

    // The events that overlap [start, end) in the given calendars (a predicate for events and a
    // fetch), in the store's order; empty without read access.
    virtual std::vector<EventRecord> events(double start, double end,
                                            const std::vector<EventCalendar>& calendars) = 0;

    // Drops what the store has read, so later reads see the database as it is now.
    virtual void reset() = 0;

    // Calls `onChange` on `queue` whenever the calendar database changes (EKEventStoreChanged with
    // this store as object), for as long as the token lives.
    virtual std::unique_ptr<ObservationToken> observeChanges(DispatchQueue& queue,
                                                             std::function<void()> onChange) = 0;
};

class Calendar {
public:
    virtual ~Calendar() = default;

    // The application's current access to events. Never asks the user.
    virtual CalendarAuthorization authorizationStatusForEvents() const = 0;

    // A new event store (EKEventStore). Stores share the platform's calendar database.
    virtual std::shared_ptr<EventStore> makeEventStore() = 0;

    // Calls `onDayChange` on `queue` when the calendar day changes (NSCalendarDayChanged: midnight,
    // or a change of clock or time zone that moves the date), for as long as the token lives.
    virtual std::unique_ptr<ObservationToken> observeDayChanges(DispatchQueue& queue,
                                                                std::function<void()> onDayChange) = 0;
};

}  // namespace qvt
