// SimCalendar: the simulated Mac's calendar store. Access comes from SimPrivacy; a request made
// while access is undecided shows the system's dialog and waits until the test answers for the user.
//
//   auto store = mac.calendar.makeEventStore();
//   store->requestFullAccessToEvents([&](bool granted) { ... });
//   EXPECT_EQ(mac.calendar.waitingRequests(), 1);
//   mac.calendar.answerAccessPrompt(CalendarAuthorization::fullAccess);
//   mac.runtime.runUntilIdle();   // completions arrive on a global queue
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Calendar.h"
#include "platform/Runtime.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimCalendar final : public Calendar {
public:
    SimCalendar(SimPrivacy& privacy, Runtime& runtime) : privacy_(privacy), runtime_(runtime) {}

    CalendarAuthorization authorizationStatusForEvents() const override {
        return privacy_.calendarAuthorization();
    }
    std::shared_ptr<EventStore> makeEventStore() override;

    // ---- test controls ----
    // Requests waiting for the user to answer the dialog.
    int waitingRequests() const;
    // Dialogs shown so far.
    int accessPromptCount() const;
    // The user answers the dialog: access becomes `answer` and every waiting request completes.
    void answerAccessPrompt(CalendarAuthorization answer);

    // Called by the simulated event stores.
    void requestFullAccess(std::function<void(bool)> completion);

private:
    SimPrivacy& privacy_;
    Runtime& runtime_;
    mutable std::mutex mutex_;
    std::vector<std::function<void(bool)>> waiting_;
    int prompts_ = 0;
};

}  // namespace qvt::sim
