/*
 * Answers a calendar query in three steps: check the date range, check the permission, then ask
 * the provider for events. The first two can end the request at once; otherwise the reply moves
 * into the provider's callback.
 */
#include "app/CalendarRequestHandlers.h"

#include <memory>

#include "services/media/NowPlayingPayload.h"

namespace qvt {

namespace {

// A missing payload and a missing key both give nothing, so the caller needs one test.
std::optional<double> number(const std::optional<JSONValue::Object>& payload, const char* key) {
    if (!payload || !payload->count(key)) return std::nullopt;
    return payload->at(key).asNumber();
}

}  // namespace

void CalendarRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("calendar.events", *this, &CalendarRequestHandlers::handleCalendarEvents);
}

void CalendarRequestHandlers::handleCalendarEvents(const BridgeCall& call, BridgeReply reply) {
    auto start = number(call.payload, "start");
    auto end = number(call.payload, "end");
    // Written as a negated comparison so that NaN is refused along with empty and reversed ranges.
    if (!start || !end || !(*end > *start))
        return std::move(reply).fail("invalid_payload", "Missing date range");
    auto status = dependencies_.permissionCenter.status(PermissionKind::calendar);
    std::string statusText(rawValue(status));
    if (status != PermissionStatus::granted)
        return std::move(reply).succeed(
            JSONValue::Object{{"status", statusText}, {"events", JSONValue::Array{}}});
    // The request's milliseconds become seconds here: 1700000000000 turns into 1700000000.
    dependencies_.provider.events(
        *start / 1000, *end / 1000,
        [reply = std::move(reply), statusText](std::vector<CalendarEvent> events) mutable {
            // `statusText` was captured before the read, so the answer reports the permission as
            // it was when the request came in.
            JSONValue::Array list;
            for (const auto& event : events) list.push_back(calendarEventPayload(event));
            std::move(reply).succeed(JSONValue::Object{{"status", statusText}, {"events", std::move(list)}});
        });
}

}  // namespace qvt
