/*
 * Keeps one calendar database and hands out stores that each cache what they read from it. A read
 * goes from the store's cache to queryEvents on a miss, and then through a filter by calendar.
 * Access requests either queue until the prompt is answered or complete through a global queue.
 * Changes to the database notify observers but leave the caches alone, so a store shows new data
 * for a range it has already read only after reset. Locks are taken store first, then calendar.
 */
#include "platform/sim/SimCalendar.h"

#include <algorithm>
#include <map>

namespace qvt::sim {

namespace {

// Holds a plain reference to the calendar, which must outlive every store it makes.
class SimEventStore final : public EventStore {
public:
    explicit SimEventStore(SimCalendar& calendar) : calendar_(calendar) {}

    void requestFullAccessToEvents(std::function<void(bool granted)> completion) override {
        calendar_.requestFullAccess(std::move(completion));
    }

    std::vector<EventCalendar> calendarsForEvents() override {
        if (calendar_.authorizationStatusForEvents() != CalendarAuthorization::fullAccess) return {};
        return calendar_.calendars();
    }

    std::vector<EventRecord> events(double start, double end,
                                    const std::vector<EventCalendar>& calendars) override {
        std::lock_guard lock(mutex_);
        // The key is the exact pair of start and end, so a range lying inside a cached one is
        // still a fresh query. The requested calendars are not part of it: events of all calendars
        // are cached, and each call filters them for its own list.
        auto key = std::make_pair(start, end);
        if (auto it = cache_.find(key); it != cache_.end()) return filter(it->second, calendars);
        auto fresh = calendar_.queryEvents(start, end, calendar_.calendars());
        // An empty answer is cached too, including one given for lack of access, and it stays
        // until reset.
        cache_[key] = fresh;
        return filter(fresh, calendars);
    }

    void reset() override {
        std::lock_guard lock(mutex_);
        cache_.clear();
        calendar_.noteReset();
    }

    std::unique_ptr<ObservationToken> observeChanges(DispatchQueue& queue,
                                                     std::function<void()> onChange) override {
        return calendar_.storeObservers().add(queue, std::move(onChange));
    }

private:
    // An empty calendar list matches nothing; it does not mean every calendar.
    static std::vector<EventRecord> filter(const std::vector<EventRecord>& events,
                                           const std::vector<EventCalendar>& calendars) {
        std::vector<EventRecord> kept;
        for (const auto& event : events) {
            bool inCalendars = std::any_of(calendars.begin(), calendars.end(), [&](const EventCalendar& c) {
                return c.identifier == event.calendar.identifier;
            });
            if (inCalendars) kept.push_back(event);
        }
        return kept;
    }

    SimCalendar& calendar_;
    std::mutex mutex_;
    std::map<std::pair<double, double>, std::vector<EventRecord>> cache_;
};

}  // namespace

std::shared_ptr<EventStore> SimCalendar::makeEventStore() {
    return std::make_shared<SimEventStore>(*this);
}

void SimCalendar::requestFullAccess(std::function<void(bool)> completion) {
    // Two requests made while access is undecided give one prompt and two waiting completions.
    // Once the answer has emptied the list, a request that still finds access undecided counts as
    // a new prompt.
    auto status = privacy_.calendarAuthorization();
    if (status == CalendarAuthorization::notDetermined) {
        std::lock_guard lock(mutex_);
        // The dialog is shown once; later requests wait for the same answer.
        if (waiting_.empty()) ++prompts_;
        waiting_.push_back(std::move(completion));
        return;
    }
    bool granted = status == CalendarAuthorization::fullAccess;
    // Even a decided answer goes through the queue, so the completion does not run inside the
    // caller's request.
    runtime_.globalQueue(QualityOfService::utility).async([completion = std::move(completion), granted] {
        completion(granted);
    });
}

int SimCalendar::waitingRequests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
}

int SimCalendar::accessPromptCount() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

void SimCalendar::answerAccessPrompt(CalendarAuthorization answer) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list under the lock means each waiting completion is answered once, and
        // a request arriving later is not mixed into this answer.
        waiting.swap(waiting_);
    }
    // Set before the completions are queued, so a completion that checks the status sees the new
    // answer.
    privacy_.setCalendarAuthorization(answer);
    bool granted = answer == CalendarAuthorization::fullAccess;
    for (auto& completion : waiting) {
        runtime_.globalQueue(QualityOfService::utility).async([completion = std::move(completion), granted] {
            completion(granted);
        });
    }
}

void SimCalendar::setCalendars(std::vector<EventCalendar> calendars) {
    {
        std::lock_guard lock(mutex_);
        calendars_ = std::move(calendars);
    }
    // Posted after the lock is released, because observers may lead to reads that take the same
    // mutex.
    databaseChanged();
}

void SimCalendar::setEvents(std::vector<EventRecord> events) {
    {
        std::lock_guard lock(mutex_);
        events_ = std::move(events);
    }
    databaseChanged();
}

void SimCalendar::addEvent(EventRecord event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    databaseChanged();
}

std::vector<EventCalendar> SimCalendar::calendars() const {
    std::lock_guard lock(mutex_);
    return calendars_;
}

std::vector<EventRecord> SimCalendar::allEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<EventRecord> SimCalendar::queryEvents(double start, double end,
                                                  const std::vector<EventCalendar>& calendars) {
    std::lock_guard lock(mutex_);
    // Counted before the access check, so refused reads count as well, while reads served from a
    // store's cache do not.
    ++queries_;
    if (privacy_.calendarAuthorization() != CalendarAuthorization::fullAccess) return {};
    std::vector<EventRecord> found;
    for (const auto& event : events_) {
        // Touching the range is not overlapping it. For 100 to 200, an event from 50 to 100 is
        // left out and one from 199 to 250 is kept.
        bool overlaps = event.startDate < end && event.endDate > start;
        auto calendar = std::find_if(calendars.begin(), calendars.end(), [&](const EventCalendar& c) {
            return c.identifier == event.calendar.identifier;
        });
        if (!overlaps || calendar == calendars.end()) continue;
        // An event shows its calendar as the calendar is now.
        found.push_back(event);
        // The calendar is matched by identifier and copied over the event's own, so a renamed or
        // recoloured calendar shows in events stored earlier.
        found.back().calendar = *calendar;
    }
    return found;
}

void SimCalendar::noteReset() {
    std::lock_guard lock(mutex_);
    ++resets_;
}

int SimCalendar::eventQueries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

int SimCalendar::resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

}  // namespace qvt::sim
