/*
 * Checks how a scenario's calendars, events and keyboard input sources reach the SimMac, and how
 * parse refuses faulty ones. The good path parses one shared text, applies it and reads the result
 * back through the simulated calendar and input source services. Event days are relative to the
 * simulated wall clock, so expected dates are computed from that clock and not written out. The
 * bad path is a parameterised suite in which each case stops at parse.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

// The events name calendars that appear only further down, so references must resolve whatever the
// order of the keys. The second calendar has no title or color, and the all-day event has no start
// or end, to cover what may be left out.
constexpr const char* kCalendarScenario = R"({
  "scenario": 1,
  "events": [
    {"title": "Stand-up", "calendar": "work", "day": 0, "start": "09:30", "end": "09:45", "location": "Room 4"},
    {"title": "Holiday", "calendar": "home", "day": -1, "allDay": true}
  ],
  "calendars": [{"id": "work", "title": "Work", "color": "#FF8000"}, {"id": "home"}],
  "inputSources": {"sources": [{"id": "com.apple.keylayout.US", "name": "U.S.", "languages": ["en"]},
                               {"id": "com.apple.keylayout.German", "name": "German"}],
                   "current": "com.apple.keylayout.German"}
})";

TEST(SimScenarioServices, PutsCalendarsEventsAndInputSourcesOnTheSimulatedMac) {
    auto scenario = SimScenario::parse(kCalendarScenario);
    ASSERT_TRUE(scenario) << scenario.error().message;
    SimMac mac;
    ASSERT_TRUE(scenario->applyTo(mac));
    // Nothing in the text grants calendar access, so it comes with applying the calendars.
    EXPECT_EQ(mac.calendar.authorizationStatusForEvents(), CalendarAuthorization::fullAccess);
    auto calendars = mac.calendar.calendars();
    ASSERT_EQ(calendars.size(), 2u);
    // Each pair of hexadecimal digits is divided by 255: FF is 255 / 255 = 1.0, 80 is 128 / 255
    // and 00 is 0.0.
    EXPECT_EQ(calendars[0].color, (CalendarColor{RGBComponents{1.0, 128 / 255.0, 0.0}}));
    EXPECT_EQ(calendars[1].title, "home") << "a calendar without title shows its id";
    // A missing color stays absent and is not replaced by a default.
    EXPECT_EQ(calendars[1].color, std::nullopt);

    auto events = mac.calendar.allEvents();
    ASSERT_EQ(events.size(), 2u);
    double now = mac.runtime.wallClockNow();
    // The last argument is minutes after local midnight, so 09:30 is 9 * 60 + 30 = 570.
    EXPECT_EQ(events[0].startDate, scenarioLocalTime(now, 0, 9 * 60 + 30));
    // Dates are in seconds: 09:30 to 09:45 is 900.
    EXPECT_EQ(events[0].endDate - events[0].startDate, 15 * 60);
    EXPECT_EQ(events[0].location, "Room 4");
    EXPECT_EQ(events[0].calendar.title, "Work");
    EXPECT_TRUE(events[1].isAllDay);
    EXPECT_EQ(events[1].startDate, scenarioLocalTime(now, -1, 0));
    // Does not go through scenarioLocalTime, so it would catch a wrong day even if the helper and
    // the scenario agreed on it.
    EXPECT_LE(events[1].startDate, now - 3600) << "yesterday";

    EXPECT_EQ(mac.inputSources.enabledKeyboardSources().size(), 2u);
    // The current source is the second in the list, which shows that the key decides and not the
    // position.
    EXPECT_EQ(mac.inputSources.currentKeyboardSourceId(), "com.apple.keylayout.German");
}

struct BadCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    const char* json;
    const char* message;
};

class BadServiceScenarios : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadServiceScenarios, AreRejectedNamingTheKey) {
    auto scenario = SimScenario::parse(GetParam().json);
    ASSERT_FALSE(scenario);
    // Looks for the expected text anywhere in the message, so a case can give just the key's path.
    EXPECT_NE(scenario.error().message.find(GetParam().message), std::string::npos)
        << scenario.error().message;
}

// Each text has one flaw, and calendars are declared where an event needs one so that no other
// error comes first. "9:30" fails where "09:30" is accepted, because the hour needs two digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadServiceScenarios,
    ::testing::Values(
        BadCase{"UnknownCalendar", R"({"scenario":1,"events":[{"calendar":"x","allDay":true}]})",
                "events[0].calendar"},
        BadCase{
            "EndBeforeStart",
            R"({"scenario":1,"calendars":[{"id":"a"}],"events":[{"calendar":"a","start":"10:00","end":"09:00"}]})",
            "events[0]: needs a start before its end"},
        BadCase{
            "BadTime",
            R"({"scenario":1,"calendars":[{"id":"a"}],"events":[{"calendar":"a","start":"9:30","end":"10:00"}]})",
            "events[0].start"},
        BadCase{"BadColour", R"({"scenario":1,"calendars":[{"id":"a","color":"red"}]})",
                "calendars[0].color"},
        BadCase{"RepeatedCalendar", R"({"scenario":1,"calendars":[{"id":"a"},{"id":"a"}]})", "repeats a"},
        BadCase{"SourceWithoutId", R"({"scenario":1,"inputSources":{"sources":[{"name":"U.S."}]}})",
                "inputSources.sources[0].id"},
        BadCase{
            "UnknownEventKey",
            R"({"scenario":1,"calendars":[{"id":"a"}],"events":[{"calendar":"a","allDay":true,"colour":1}]})",
            "events[0].colour: unknown key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimScenarioServices, TheBuiltInScenarioHasEventsTodayAndThreeInputSources) {
    auto scenario = SimScenario::builtIn();
    // Day 0 is today, as counted from the simulated clock.
    EXPECT_GE(std::count_if(scenario.events().begin(), scenario.events().end(),
                            [](const auto& e) { return e.day == 0; }),
              2);
    // The section is optional in a scenario, so its presence is checked before it is dereferenced.
    ASSERT_TRUE(scenario.inputSources());
    EXPECT_EQ(scenario.inputSources()->sources.size(), 3u);
}

}  // namespace
}  // namespace qvt::sim
