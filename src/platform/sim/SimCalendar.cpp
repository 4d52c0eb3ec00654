#include "platform/sim/SimCalendar.h"

namespace qvt::sim {

namespace {

class SimEventStore final : public EventStore {
public:
    explicit SimEventStore(SimCalendar& calendar) : calendar_(calendar) {}
    void requestFullAccessToEvents(std::function<void(bool granted)> completion) override {
        calendar_.requestFullAccess(std::move(completion));
    }

private:
    SimCalendar& calendar_;
};

}  // namespace

std::shared_ptr<EventStore> SimCalendar::makeEventStore() {
    return std::make_shared<SimEventStore>(*this);
}

void SimCalendar::requestFullAccess(std::function<void(bool)> completion) {
    auto status = privacy_.calendarAuthorization();
    if (status == CalendarAuthorization::notDetermined) {
        std::lock_guard lock(mutex_);
        // The dialog is shown once; later requests wait for the same answer.
        if (waiting_.empty()) ++prompts_;
        waiting_.push_back(std::move(completion));
        return;
    }
    bool granted = status == CalendarAuthorization::fullAccess;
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
        waiting.swap(waiting_);
    }
    privacy_.setCalendarAuthorization(answer);
    bool granted = answer == CalendarAuthorization::fullAccess;
    for (auto& completion : waiting) {
        runtime_.globalQueue(QualityOfService::utility).async([completion = std::move(completion), granted] {
            completion(granted);
        });
    }
}

}  // namespace qvt::sim
