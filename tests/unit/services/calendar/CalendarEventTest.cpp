/*
 * Checks the two pure conversions behind calendar events: a colour to its hex text, and store
 * records to the events shown to callers. Colours run from a table, while the mapping takes three
 * records and a counting identifier maker, so the result is predictable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/calendar/CalendarEvent.h"

namespace qvt {
namespace {

struct ColorCase {
    const char* name;
    // Absence has two levels: no colour at all, or a colour without RGB components. Both give no
    // text.
    std::optional<CalendarColor> color;
    std::optional<std::string> expected;
};

class CalendarColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(CalendarColors, AreWrittenAsSixUpperCaseHexDigits) {
    EXPECT_EQ(calendarColorHex(GetParam().color), GetParam().expected);
}

CalendarColor rgb(double r, double g, double b) {
    return CalendarColor{RGBComponents{r, g, b}};
}

// Each component is clamped to 0 to 1, multiplied by 255 and cut: 0.5 gives 127.5, so 127 or 7F,
// and 0.95 gives 242.25, so 242 or F2.
INSTANTIATE_TEST_SUITE_P(Cases, CalendarColors,
                         ::testing::Values(ColorCase{"PureRed", rgb(1, 0, 0), "#FF0000"},
                                           ColorCase{"HalfIsCutTowardZero", rgb(0.5, 0.5, 0.5), "#7F7F7F"},
                                           ColorCase{"Mixed", rgb(0.1, 0.2, 0.95), "#1933F2"},
                                           ColorCase{"ExtendedRangeIsClamped", rgb(1.2, -0.3, 0.5),
                                                     "#FF007F"},
                                           ColorCase{"NotANumberIsZero", rgb(std::nan(""), 1, 1), "#00FFFF"},
                                           ColorCase{"NoSRGBForm", CalendarColor{std::nullopt}, std::nullopt},
                                           ColorCase{"NoColour", std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarEventMapping, FillsMissingIdentifiersAndTitlesAndIsNeverDeclined) {
    EventCalendar work{"work", "Work", rgb(0, 0, 1)};
    std::vector<EventRecord> records{
        {"E1", "Stand-up", 100, 1000, false, "Room 4", work},
        {std::nullopt, std::nullopt, 0, 86400, true, std::nullopt, work},
        {"", "Lunch", 200, 300, false, std::nullopt, EventCalendar{"home", "Home", std::nullopt}},
    };
    int made = 0;
    // Called only when an identifier is missing or empty. E1 uses up no number, so the second and
    // third records get UUID-1 and UUID-2.
    auto events = makeCalendarEvents(records, [&] { return "UUID-" + std::to_string(++made); });
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0],
              (CalendarEvent{"E1", "Stand-up", 100, 1000, false, "Room 4", "Work", "#0000FF", false}));
    EXPECT_EQ(events[1],
              (CalendarEvent{"UUID-1", "Untitled", 0, 86400, true, std::nullopt, "Work", "#0000FF", false}));
    EXPECT_EQ(events[2].id, "UUID-2");
    EXPECT_EQ(events[2].calendarColorHex, std::nullopt);
    EXPECT_EQ(events[2].location, std::nullopt);
}

}  // namespace
}  // namespace qvt
