// CalendarEventProvider: the user's calendar events in a date range, for the calendar flyout, and
// word when they may have changed.
//
//   auto calendar = CalendarEventProvider::create(platform.calendar, runtime);
//   calendar->startObserving([weak] { broadcast("calendar.eventsChanged"); });
//   calendar->events(dayStart, dayEnd, [](std::vector<CalendarEvent> events) { ... });   // main queue
//
// Events are read only with full or write-only access (write-only reads nothing, as the platform
// gives it nothing); without it the list is empty and nobody is asked. The read runs on the
// provider's queue ("com.quorvantile.macos.calendar"), never on the main queue. A change of the
// calendar database resets the store before the callback runs, so a read the callback starts sees
// the new events; the callback also runs when the calendar day changes.
// Thread affinity: call from the main queue; callbacks and completions run there.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Calendar.h"
#include "platform/MoveOnlyFunction.h"
#include "platform/Runtime.h"
#include "services/calendar/CalendarEvent.h"

namespace qvt {

class CalendarEventProvider : public std::enable_shared_from_this<CalendarEventProvider> {
public:
    static constexpr const char* kQueueLabel = "com.quorvantile.macos.calendar";

    static std::shared_ptr<CalendarEventProvider> create(Calendar& calendar, Runtime& runtime);

    // Replaces any earlier observation.
    void startObserving(std::function<void()> callback);
    void removeObservers();
    bool isObserving() const { return !observers_.empty(); }

    // The events overlapping [start, end) (seconds since 1970), unsorted, in the store's order.
    void events(double start, double end, MoveOnlyFunction<void(std::vector<CalendarEvent>)> completion);

private:
    CalendarEventProvider(Calendar& calendar, Runtime& runtime);
    void handleStoreChange(const std::function<void()>& callback);
    std::vector<CalendarEvent> readEvents(double start, double end);

    Calendar& calendar_;
    Runtime& runtime_;
    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<DispatchQueue> queue_;
    std::vector<std::unique_ptr<ObservationToken>> observers_;  // store changes, then day changes
};

}  // namespace qvt
