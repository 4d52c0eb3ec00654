/*
 * Parses scenario JSON with a notifications section, applies it to a SimMac and checks what
 * arrives there. An accepted entry becomes a numbered record in the notification database, and one
 * marked onScreen also becomes a banner. Applying such a section grants the two privacy
 * permissions checked below as a side effect. Bad entries are refused earlier, by parse, so they
 * never reach a SimMac.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

TEST(SimScenarioNotifications, PostsTheRecordsAndBannersAndGrantsWhatTheyNeed) {
    auto scenario = SimScenario::parse(R"({
      "scenario": 1,
      "notifications": [
        {"app": "com.apple.mail", "title": "Alice", "body": "Lunch?", "minutesAgo": 4, "onScreen": true},
        {"app": "com.apple.Notes", "title": "Shopping", "minutesAgo": 1440.5, "presented": true, "archived": true}
      ]
    })");
    // Stops here with the parser's message, because the lines below dereference the result.
    ASSERT_TRUE(scenario) << scenario.error().message;
    ASSERT_EQ(scenario->notifications().size(), 2u);
    // The half minute must survive parsing, so the age is not cut down to whole minutes.
    EXPECT_EQ(scenario->notifications()[1].minutesAgo, 1440.5);
    SimMac mac;
    ASSERT_TRUE(scenario->applyTo(mac));
    EXPECT_TRUE(std::filesystem::exists(mac.notificationCenter.databasePath()));
    // Only the first entry sets onScreen. The second one is recorded without a banner.
    EXPECT_EQ(mac.notificationCenter.bannerCount(), 1u);
    // The scenario has no granted list, so both permissions come from the notifications alone.
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::fullDiskAccess));
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::accessibility));
    // Oldest first, so the record numbers follow delivery.
    EXPECT_EQ(mac.notificationCenter.presented(1), 1);
    // Record 1 is the Notes entry, 1440.5 minutes old and presented, although it is listed second.
    // Record 2 is the mail entry, 4 minutes old, which leaves presented out and so reads 0.
    EXPECT_EQ(mac.notificationCenter.presented(2), 0);
}

// Counterpart to the test above: without the section, applying a scenario must leave both
// permissions ungranted.
TEST(SimScenarioNotifications, AScenarioWithoutNotificationsGrantsNothing) {
    auto scenario = SimScenario::parse(R"({"scenario": 1})");
    SimMac mac;
    ASSERT_TRUE(scenario->applyTo(mac));
    EXPECT_FALSE(mac.privacy.isGranted(PrivacyService::fullDiskAccess));
    EXPECT_FALSE(mac.privacy.isGranted(PrivacyService::accessibility));
}

TEST(SimScenarioNotifications, BadNotificationsAreRejectedNamingTheKey) {
    struct Case {
        const char* json;
        // A part of the expected error text, not the whole of it.
        const char* message;
    };
    // Indexes in the messages count from 0. The number 1 is no substitute for true in onScreen, a
    // negative age is refused, and an unknown key is an error instead of being ignored.
    const Case cases[] = {
        {R"({"scenario":1,"notifications":{}})", "notifications: must be an array"},
        {R"({"scenario":1,"notifications":[{"title":"x"}]})", "notifications[0].app"},
        {R"({"scenario":1,"notifications":[{"app":"a","minutesAgo":-1}]})", "notifications[0].minutesAgo"},
        {R"({"scenario":1,"notifications":[{"app":"a","onScreen":1}]})", "notifications[0].onScreen"},
        {R"({"scenario":1,"notifications":[{"app":"a","colour":1}]})",
         "notifications[0].colour: unknown key"},
    };
    for (const auto& c : cases) {
        auto scenario = SimScenario::parse(c.json);
        ASSERT_FALSE(scenario) << c.json;
        EXPECT_NE(scenario.error().message.find(c.message), std::string::npos) << scenario.error().message;
    }
}

TEST(SimScenarioNotifications, TheBuiltInScenarioHasAHandfulSomeUnread) {
    auto scenario = SimScenario::builtIn();
    const auto& notifications = scenario.notifications();
    EXPECT_GE(notifications.size(), 4u);
    // Unread means presented is false. count_if returns a signed count, hence a plain 2 here and
    // 4u above.
    EXPECT_GE(
        std::count_if(notifications.begin(), notifications.end(), [](const auto& n) { return !n.presented; }),
        2);
    // Since onScreen is what brings up a banner, the built-in scenario starts without one.
    EXPECT_TRUE(
        std::none_of(notifications.begin(), notifications.end(), [](const auto& n) { return n.onScreen; }));
}

}  // namespace
}  // namespace qvt::sim
