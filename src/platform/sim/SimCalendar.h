// SimCalendar: the simulated Mac's calendar database and its event stores. Access comes from
// SimPrivacy; a request made while access is undecided shows the system's dialog and waits until
// the test answers for the user.
//
//   mac.calendar.setCalendars({{"work", "Work", CalendarColor{RGBComponents{1, 0, 0}}}});
//   mac.calendar.addEvent({.identifier = "e1", .title = "Stand-up", .startDate = t, .endDate = t + 900,
//                          .calendar = {"work", "Work", {}}});   // stores are told of the change
//   auto store = mac.calendar.makeEventStore();
//   store->requestFullAccessToEvents([&](bool granted) { ... });
//   mac.calendar.answerAccessPrompt(CalendarAuthorization::fullAccess);
//   mac.runtime.runUntilIdle();   // completions arrive on a global queue
//
// As EventKit's stores do, a simulated store keeps the events it read until it is reset, so code
// that forgets to reset after a change notification reads stale events. Only full access reads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Calendar.h"
#include "platform/Runtime.h"
#include "platform/sim/SimObservers.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimCalendar final : public Calendar {
public:
    SimCalendar(SimPrivacy& privacy, Runtime& runtime) : privacy_(privacy), runtime_(runtime) {}

    CalendarAuthorization authorizationStatusForEvents() const override {
        return privacy_.calendarAuthorization();
    }
    std::shared_ptr<EventStore> makeEventStore() override;
    std::unique_ptr<ObservationToken> observeDayChanges(DispatchQueue& queue,
                                                        std::function<void()> onDayChange) override {
        return dayObservers_.add(queue, std::move(onDayChange));
    }

    // ---- test controls ----
    // Requests waiting for the user to answer the dialog.
    int waitingRequests() const;
    // Dialogs shown so far.
    int accessPromptCount() const;
    // The user answers the dialog: access becomes `answer` and every waiting request completes.
    void answerAccessPrompt(CalendarAuthorization answer);

    // The database. Each change notifies every store's observers.
    void setCalendars(std::vector<EventCalendar> calendars);
    void setEvents(std::vector<EventRecord> events);
    void addEvent(EventRecord event);
    std::vector<EventCalendar> calendars() const;
    std::vector<EventRecord> allEvents() const;
    // Midnight passed: day-change observers are told.
    void passMidnight() { dayObservers_.post(); }
    // Event reads made by stores, and resets, so far.
    int eventQueries() const;
    int resets() const;
    std::size_t observerCount() const { return storeObservers_.count() + dayObservers_.count(); }

    // Called by the simulated event stores.
    void requestFullAccess(std::function<void(bool)> completion);
    std::vector<EventRecord> queryEvents(double start, double end,
                                         const std::vector<EventCalendar>& calendars);
    void noteReset();
    SimObservers& storeObservers() { return storeObservers_; }

private:
    void databaseChanged() { storeObservers_.post(); }

    SimPrivacy& privacy_;
    Runtime& runtime_;
    mutable std::mutex mutex_;
    std::vector<std::function<void(bool)>> waiting_;
    int prompts_ = 0;
    std::vector<EventCalendar> calendars_;
    std::vector<EventRecord> events_;
    int queries_ = 0;
    int resets_ = 0;
    SimObservers storeObservers_;
    SimObservers dayObservers_;
};

}  // namespace qvt::sim
