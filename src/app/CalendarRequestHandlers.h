// CalendarRequestHandlers: the calendar request of the bridge, "calendar.events".
//
//   CalendarRequestHandlers calendar({.provider = *calendarProvider, .permissionCenter = permissions});
//   calendar.registerRows(table);
//
// Without calendar access the answer says so and lists nothing; with it, the events are read off
// the main queue and the request answered when they are.
// Thread affinity: main queue only.
#pragma once

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/permissions/PermissionCenter.h"
#include "services/calendar/CalendarEventProvider.h"

namespace qvt {

class CalendarRequestHandlers {
public:
    struct Dependencies {
        CalendarEventProvider& provider;
        PermissionCenter& permissionCenter;
    };

    explicit CalendarRequestHandlers(Dependencies dependencies) : dependencies_(dependencies) {}

    void registerRows(BridgeMethodTable& table);

    // "calendar.events" {"start", "end"} (milliseconds since 1970): {"status", "events"}.
    void handleCalendarEvents(const BridgeCall& call, BridgeReply reply);

private:
    Dependencies dependencies_;
};

}  // namespace qvt
