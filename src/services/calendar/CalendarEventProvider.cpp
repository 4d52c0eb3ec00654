/*
 * Reads events on a serial queue, delivers them on the main queue, and relays store and day
 * changes to one callback. A call to events() goes to readEvents, which checks access, queries the
 * store and converts the records, and then back to the main queue for the completion. The closures
 * hold the provider weakly, so if it is released midway the completion is not called.
 */
#include "services/calendar/CalendarEventProvider.h"

namespace qvt {

// The constructor is private, which rules out make_shared. The object must be owned by a
// shared_ptr, because weak_from_this is used later.
std::shared_ptr<CalendarEventProvider> CalendarEventProvider::create(Calendar& calendar, Runtime& runtime) {
    return std::shared_ptr<CalendarEventProvider>(new CalendarEventProvider(calendar, runtime));
}

CalendarEventProvider::CalendarEventProvider(Calendar& calendar, Runtime& runtime)
    : calendar_(calendar),
      runtime_(runtime),
      eventStore_(calendar.makeEventStore()),
      queue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)) {}

void CalendarEventProvider::startObserving(std::function<void()> callback) {
    // Earlier tokens go first; otherwise a second call would leave two sets of observers.
    removeObservers();
    std::weak_ptr<CalendarEventProvider> weak = weak_from_this();
    observers_.push_back(eventStore_->observeChanges(runtime_.mainQueue(), [weak, callback] {
        if (auto self = weak.lock()) self->handleStoreChange(callback);
    }));
    observers_.push_back(calendar_.observeDayChanges(runtime_.mainQueue(), [weak, callback] {
        // A new day does not alter the database, so the store is not reset here.
        if (weak.lock()) callback();
    }));
}

void CalendarEventProvider::removeObservers() {
    observers_.clear();
}

void CalendarEventProvider::handleStoreChange(const std::function<void()>& callback) {
    eventStore_->reset();
    callback();
}

void CalendarEventProvider::events(double start, double end,
                                   MoveOnlyFunction<void(std::vector<CalendarEvent>)> completion) {
    std::weak_ptr<CalendarEventProvider> weak = weak_from_this();
    // The closure is mutable because the move-only completion has to be moved on into the
    // main-queue closure.
    queue_->async([weak, start, end, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        auto events = self->readEvents(start, end);
        self->runtime_.mainQueue().async(
            [weak, completion = std::move(completion), events = std::move(events)]() mutable {
                if (weak.lock()) completion(std::move(events));
            });
    });
}

std::vector<CalendarEvent> CalendarEventProvider::readEvents(double start, double end) {
    auto status = calendar_.authorizationStatusForEvents();
    // Without access the result is an empty list, and the completion still runs with it.
    if (status != CalendarAuthorization::fullAccess && status != CalendarAuthorization::writeOnly) return {};
    auto calendars = eventStore_->calendarsForEvents();
    auto records = eventStore_->events(start, end, calendars);
    return makeCalendarEvents(records, [this] { return runtime_.makeUUID(); });
}

}  // namespace qvt
