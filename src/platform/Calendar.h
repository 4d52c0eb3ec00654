// Calendar: the platform's calendar store (EventKit), starting with access to events.
//
//   auto store = calendar.makeEventStore();
//   if (calendar.authorizationStatusForEvents() == CalendarAuthorization::notDetermined)
//       store->requestFullAccessToEvents([](bool granted) { ... });   // any queue
//
// Access is decided by the user in a system dialog (shown once, while undecided) or later in System
// Settings. Write-only access lets an application add events but not read them.
// Thread affinity: any thread. Request completions arrive on an arbitrary queue, once per request.
#pragma once

#include <functional>
#include <memory>

namespace qvt {

// EKAuthorizationStatus for events. `other` stands for any value the platform adds later.
enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly, other };

class EventStore {
public:
    virtual ~EventStore() = default;

    // Asks for full access to events, showing the system's dialog while access is undecided.
    // `completion` runs once, on an arbitrary queue, when the request is settled; `granted` is the
    // platform's answer. Callers that need the status read authorizationStatusForEvents() again.
    virtual void requestFullAccessToEvents(std::function<void(bool granted)> completion) = 0;
};

class Calendar {
public:
    virtual ~Calendar() = default;

    // The application's current access to events. Never asks the user.
    virtual CalendarAuthorization authorizationStatusForEvents() const = 0;

    // A new event store (EKEventStore). Stores share the platform's calendar database.
    virtual std::shared_ptr<EventStore> makeEventStore() = 0;
};

}  // namespace qvt
