/*
 * Tests how calendar events are read from a simulated store and how changes to it are reported.
 * The fixture grants access and stores two events; a test then asks for a time range or starts
 * observing, and runs the runtime until idle to receive the callbacks. Reads and change callbacks
 * both arrive on a later turn, never within the call that caused them. The remaining tests cover
 * access levels, replaced observers and a provider released with work pending.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/calendar/CalendarEventProvider.h"

namespace qvt {
namespace {

constexpr double kDay = 86400;
constexpr double kMonday = 1'800'000'000;  // a day's start, seconds since 1970

const EventCalendar kWork{"work", "Work", CalendarColor{RGBComponents{1, 0, 0}}};

// Times are in seconds, so the length in minutes is multiplied by 60: a start of 9:00 with 30
// minutes ends 1800 seconds later.
EventRecord meeting(std::string id, double start, double minutes) {
    return EventRecord{std::move(id), "Meeting", start, start + minutes * 60, false, std::nullopt, kWork};
}

class CalendarEventProviderTest : public ::testing::Test {
protected:
    // The provider already exists when this body runs, so access, calendars and events are set
    // behind it and read later. Event a lies on the first day, and b starts an hour into the
    // second.
    CalendarEventProviderTest() {
        mac.privacy.setCalendarAuthorization(CalendarAuthorization::fullAccess);
        mac.calendar.setCalendars({kWork});
        mac.calendar.setEvents(
            {meeting("a", kMonday + 9 * 3600, 30), meeting("b", kMonday + kDay + 3600, 60)});
    }

    // An empty optional means the callback never ran, which differs from a callback with no
    // events.
    std::optional<std::vector<CalendarEvent>> events(double start, double end) {
        std::optional<std::vector<CalendarEvent>> result;
        provider->events(start, end, [&](std::vector<CalendarEvent> found) { result = std::move(found); });
        // EXPECT is needed here because ASSERT works only in functions that return void.
        EXPECT_FALSE(result) << "the store is read off the caller's turn";
        // The callback writes to a local variable, so pending work is run before returning.
        mac.runtime.runUntilIdle();
        return result;
    }
    std::vector<std::string> ids(double start, double end) {
        std::vector<std::string> found;
        for (const auto& event : events(start, end).value_or(std::vector<CalendarEvent>{}))
            found.push_back(event.id);
        return found;
    }

    sim::SimMac mac;
    // Initialised from mac, which must therefore be declared above it.
    std::shared_ptr<CalendarEventProvider> provider =
        CalendarEventProvider::create(mac.calendar, mac.runtime);
};

TEST_F(CalendarEventProviderTest, ListsTheEventsOfTheRangeWithTheirCalendar) {
    // The range ends an hour before b starts, so only a may be found.
    auto monday = events(kMonday, kMonday + kDay);
    ASSERT_TRUE(monday);
    ASSERT_EQ(monday->size(), 1u);
    EXPECT_EQ(monday->front().id, "a");
    EXPECT_EQ(monday->front().calendarTitle, "Work");
    EXPECT_EQ(monday->front().calendarColorHex, "#FF0000");
    EXPECT_EQ(ids(kMonday, kMonday + 2 * kDay), (std::vector<std::string>{"a", "b"}));
    auto labels = mac.runtime.queueLabels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.calendar"), labels.end());
}

struct AccessCase {
    CalendarAuthorization authorization;
    // Whether the store gets a query at all, which the result can't show: write-only access asks
    // and still gets nothing, while denied access gives the same empty list unasked.
    bool asksTheStore;
};

class CalendarAccess : public CalendarEventProviderTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CalendarAccess, OnlyFullAccessReadsEventsAndWriteOnlyStillAsks) {
    mac.privacy.setCalendarAuthorization(GetParam().authorization);
    // The count before the read, so that only queries made by this read are judged.
    auto queries = mac.calendar.eventQueries();
    auto found = events(kMonday, kMonday + kDay);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->empty(), GetParam().authorization != CalendarAuthorization::fullAccess);
    EXPECT_EQ(mac.calendar.eventQueries() > queries, GetParam().asksTheStore);
    EXPECT_EQ(mac.calendar.accessPromptCount(), 0) << "nobody is asked here";
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarAccess,
                         ::testing::Values(AccessCase{CalendarAuthorization::fullAccess, true},
                                           AccessCase{CalendarAuthorization::writeOnly, true},
                                           AccessCase{CalendarAuthorization::denied, false},
                                           AccessCase{CalendarAuthorization::notDetermined, false},
                                           AccessCase{CalendarAuthorization::restricted, false},
                                           AccessCase{CalendarAuthorization::other, false}));

TEST_F(CalendarEventProviderTest, StartingTwiceKeepsTwoObserversAndOneChangeCallsBackOnce) {
    int calls = 0;
    provider->startObserving([&] { ++calls; });
    // Both callbacks raise the same counter, so a first registration left in place would show as
    // two calls for one change.
    provider->startObserving([&] { ++calls; });
    EXPECT_EQ(mac.calendar.observerCount(), 2u);
    mac.calendar.addEvent(meeting("c", kMonday + 3600, 15));
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 1);
    mac.calendar.passMidnight();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 2) << "a new day calls back too";
    provider->removeObservers();
    EXPECT_EQ(mac.calendar.observerCount(), 0u);
    // A second midnight after the removal must leave the counter at 2.
    mac.calendar.passMidnight();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 2);
}

TEST_F(CalendarEventProviderTest, AReadStartedByTheChangeCallbackSeesTheNewEvents) {
    EXPECT_EQ(ids(kMonday, kMonday + kDay), (std::vector<std::string>{"a"}));
    std::vector<std::string> seen;
    provider->startObserving([&] {
        // Reading from within the callback works only if the store was reset beforehand; otherwise
        // the list would still hold a alone.
        provider->events(kMonday, kMonday + kDay, [&](std::vector<CalendarEvent> found) {
            for (const auto& event : found) seen.push_back(event.id);
        });
    });
    mac.calendar.addEvent(meeting("c", kMonday + 3600, 15));
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.calendar.resets(), 1);
    // The list isn't sorted by start: c begins at 1:00 and a at 9:00, yet c comes second.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"})) << "the store was reset before the callback";
}

TEST_F(CalendarEventProviderTest, AReleasedProviderCallsNothingBack) {
    int calls = 0;
    bool answered = false;
    provider->startObserving([&] { ++calls; });
    // Leaves a read pending, so the release below has to silence both this answer and the
    // observer.
    provider->events(kMonday, kMonday + kDay, [&](auto) { answered = true; });
    provider.reset();
    mac.calendar.addEvent(meeting("c", kMonday, 15));
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace qvt
