/*
 * Sends notification requests through the bridge of a launched application and checks both the
 * answer and the broadcast "notifications.changed" events. Tests post notifications to a simulated
 * notification center, poll the store so it picks them up, then act on an item by the id found in
 * the list. Changes answer with the new list and broadcast the same payload, while refused
 * requests broadcast nothing. Several tests let more polls pass afterwards, because an item hidden
 * by a request must not come back from the system's records.
 */
#include <gtest/gtest.h>

#include "app/NotificationRequestHandlers.h"
#include "unit/app/AppTestSupport.h"

namespace qvt::test {
namespace {

class NotificationRequestsTest : public ::testing::Test {
protected:
    // Permissions and Mail are in place before launch(), so the application finds them from its
    // start. Mail is installed but not running, which the tests about opening depend on.
    NotificationRequestsTest() {
        harness.mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
        harness.mac.privacy.grant(sim::PrivacyService::accessibility);
        (void)harness.mac.workspace.installApp({.name = "Mail", .bundleIdentifier = "com.apple.mail"});
        harness.launch();
    }
    // Delivery time is in seconds, so minutesAgo 2 means 120 seconds before the simulated clock's
    // now. With onScreen the notification also stands as a banner. The assertion leaves only this
    // helper when it fails; the calling test goes on.
    void post(std::string title, double minutesAgo, bool onScreen = false) {
        ASSERT_TRUE(harness.mac.notificationCenter.post(
            {.bundleIdentifier = "com.apple.mail",
             .title = std::move(title),
             .body = "body",
             .deliveredAt = harness.mac.runtime.wallClockNow() - minutesAgo * 60,
             .onScreen = onScreen}));
    }
    // A posted notification reaches the list only after the store has polled; running until idle
    // lets the requested poll finish.
    void poll() {
        harness.app->notificationStore()->pollSoon();
        harness.mac.runtime.runUntilIdle();
    }
    static std::vector<std::string> titles(const JSONValue::Object& list) {
        std::vector<std::string> out;
        for (const auto& item : *list.at("items").asArray()) out.push_back(*item.find("title")->asString());
        return out;
    }
    // Ids are assigned by the application, so a test looks them up by title with a list request of
    // its own. An unknown title gives an empty string, and of two equal titles the first in the
    // list wins.
    std::string idOf(const std::string& title) {
        auto list = harness.send("notifications.list");
        for (const auto& item : *list.result->at("items").asArray())
            if (*item.find("title")->asString() == title) return *item.find("id")->asString();
        return {};
    }
    std::vector<BridgeEvent> changes() { return events(*harness.view, "notifications.changed"); }

    AppHarness harness;
};

TEST_F(NotificationRequestsTest, TheListHasExactlyTheEightKeysWithNullsForWhatIsMissing) {
    // This item has neither bundle identifier nor icon, so both keys must appear as null instead
    // of being left out.
    NotificationItem item{
        .id = "rec_x_1", .appName = "Unknown App", .title = "t", .body = "", .timestamp = 90.5};
    auto payload = NotificationRequestHandlers::notificationItemPayload(item);
    EXPECT_EQ(
        JSONValue(payload).encode().value(),
        R"({"appName":"Unknown App","body":"","bundleId":null,"icon":null,"id":"rec_x_1","isRead":false,)"
        R"("timestamp":90.5,"title":"t"})");
    post("Alice", 1);
    poll();
    auto list = harness.send("notifications.list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(titles(*list.result), (std::vector<std::string>{"Alice"}));
    EXPECT_EQ(list.result->at("unreadCount").asNumber(), 1);
    const auto& first = (*list.result->at("items").asArray())[0];
    EXPECT_EQ(*first.find("bundleId")->asString(), "com.apple.mail");
    EXPECT_EQ(*first.find("appName")->asString(), "Mail");
    EXPECT_TRUE(first.find("icon")->asString());
    // Neither the poll nor the list request counts as a change to broadcast.
    EXPECT_TRUE(changes().empty());
}

TEST_F(NotificationRequestsTest, RequestsWithoutTheirIdsAreRefused) {
    struct Case {
        const char* method;
        std::optional<JSONValue::Object> payload;
        BridgeError error;
    };
    // A number is not converted into an id, and a string is not taken as a list of one. An array
    // whose entries are all unusable, such as an empty string and 3, gets its own message, "Empty
    // ids".
    const Case cases[] = {
        {"notifications.dismiss", std::nullopt, {"invalid_payload", "Missing id"}},
        {"notifications.open", JSONValue::Object{{"id", 3}}, {"invalid_payload", "Missing id"}},
        {"notifications.markRead", JSONValue::Object{}, {"invalid_payload", "Missing id"}},
        {"notifications.markReadMany", JSONValue::Object{{"ids", "a"}}, {"invalid_payload", "Missing ids"}},
        {"notifications.markReadMany",
         JSONValue::Object{{"ids", JSONValue::Array{"", 3}}},
         {"invalid_payload", "Empty ids"}},
    };
    for (const auto& c : cases) {
        auto response = harness.send(c.method, c.payload);
        EXPECT_FALSE(response.ok) << c.method;
        EXPECT_EQ(response.error, c.error) << c.method;
    }
    EXPECT_TRUE(changes().empty());
}

TEST_F(NotificationRequestsTest, DismissingAnswersAndBroadcastsTheListWithoutItAndAPollKeepsItAway) {
    post("Alice", 1);
    post("Bob", 2);
    poll();
    auto response = harness.send("notifications.dismiss", JSONValue::Object{{"id", idOf("Alice")}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(titles(*response.result), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(response.result->at("unreadCount").asNumber(), 1);
    // The list request made by idOf() sends no event, so the single one here comes from the
    // dismissal.
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0].payload, response.result);
    // Two more poll intervals and an explicit poll give the store its chance to read Alice again.
    harness.mac.runtime.advance(NotificationStore::kPollInterval * 2);
    poll();
    EXPECT_EQ(titles(*harness.send("notifications.list").result), (std::vector<std::string>{"Bob"}));
}

TEST_F(NotificationRequestsTest, OpeningHidesTheItemAndActivatesItsApplicationWhenNothingWasPressed) {
    // Mail must be running beforehand: opening then activates that very process, which the last
    // check recognizes by its process identifier.
    auto mail = harness.mac.workspace.launchApp("com.apple.mail");
    ASSERT_TRUE(mail);
    post("Alice", 1);
    poll();
    auto response = harness.send("notifications.open", JSONValue::Object{{"id", idOf("Alice")}});
    ASSERT_TRUE(response.ok);
    EXPECT_TRUE(titles(*response.result).empty());
    harness.mac.runtime.runUntilIdle();
    auto activations = harness.mac.workspace.activations();
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.back().processIdentifier, mail->processIdentifier);
}

TEST_F(NotificationRequestsTest, OpeningANotificationOfAQuitApplicationLaunchesIt) {
    post("Alice", 1);
    poll();
    // Guards the premise: only an application that is not running shows that opening launches it.
    ASSERT_FALSE(harness.mac.workspace.isRunning("com.apple.mail"));
    auto response = harness.send("notifications.open", JSONValue::Object{{"id", idOf("Alice")}});
    ASSERT_TRUE(response.ok);
    harness.mac.runtime.runUntilIdle();
    EXPECT_TRUE(harness.mac.workspace.isRunning("com.apple.mail"));
    EXPECT_TRUE(titles(*harness.send("notifications.list").result).empty());
}

TEST_F(NotificationRequestsTest, AnOpenWhosePressFailsKeepsTheNotificationHiddenAndStartsItsApplication) {
    post("Alice", 0, /*onScreen=*/true);
    poll();
    // The callback is handed to the application's own store, so a strong pointer in it could keep
    // the application alive.
    std::weak_ptr<AppComposition> app = harness.app;
    // With the store started, snapshots are published as events and polls follow the simulated
    // clock, so this test needs no explicit poll after advancing time.
    harness.app->notificationStore()->start([app](const NotificationSnapshot& snapshot) {
        if (auto self = app.lock()) self->events().publishNotifications(snapshot);
    });
    harness.mac.runtime.runUntilIdle();
    // Failing presses leave the banner in place, so later polls still meet a notification the user
    // has already opened.
    harness.mac.notificationCenter.setPressesFail(true);
    auto response = harness.send("notifications.open", JSONValue::Object{{"id", idOf("Alice")}});
    EXPECT_TRUE(titles(*response.result).empty());
    harness.mac.runtime.advance(NotificationStore::kPollInterval * 2);
    EXPECT_TRUE(titles(*harness.send("notifications.list").result).empty());
    EXPECT_TRUE(titles(*changes().back().payload).empty());
    EXPECT_EQ(harness.mac.notificationCenter.bannerCount(), 1u) << "the banner itself is still there";
    EXPECT_TRUE(harness.mac.workspace.isRunning("com.apple.mail"));
}

TEST_F(NotificationRequestsTest, ADismissWhosePressFailsKeepsTheNotificationHidden) {
    post("Alice", 0, /*onScreen=*/true);
    poll();
    harness.mac.notificationCenter.setPressesFail(true);
    auto response = harness.send("notifications.dismiss", JSONValue::Object{{"id", idOf("Alice")}});
    EXPECT_TRUE(titles(*response.result).empty());
    // The banner is still posted after the failed press, so a poll could find Alice again; the
    // dismissal has to outlast it.
    harness.mac.runtime.advance(NotificationStore::kPollInterval * 2);
    poll();
    EXPECT_TRUE(titles(*harness.send("notifications.list").result).empty());
}

TEST_F(NotificationRequestsTest, MarkingReadCountsOnlyTheStringIds) {
    post("Alice", 1);
    post("Bob", 2);
    poll();
    // Four entries mark one item: the empty string and the number are skipped, "unknown" matches
    // nothing, and Bob is marked. Unread goes from 2 to 1, and marking Alice afterwards brings it
    // to 0.
    auto response = harness.send("notifications.markReadMany",
                                 JSONValue::Object{{"ids", JSONValue::Array{"", 3, idOf("Bob"), "unknown"}}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("unreadCount").asNumber(), 1);
    auto one = harness.send("notifications.markRead", JSONValue::Object{{"id", idOf("Alice")}});
    EXPECT_EQ(one.result->at("unreadCount").asNumber(), 0);
    // One event per request, whatever number of ids it named.
    EXPECT_EQ(changes().size(), 2u);
}

TEST_F(NotificationRequestsTest, ClearingAnswersAnEmptyListAndBroadcastsIt) {
    // One notification is a banner and the other is not, so clearing has to deal with both kinds;
    // the banner count at the end shows the first also left the screen.
    post("Alice", 0, /*onScreen=*/true);
    post("Bob", 2);
    poll();
    auto response = harness.send("notifications.clear");
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(JSONValue(*response.result).encode().value(), R"({"items":[],"unreadCount":0})");
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0].payload, response.result);
    harness.mac.runtime.advance(NotificationStore::kPollInterval);
    poll();
    EXPECT_TRUE(titles(*harness.send("notifications.list").result).empty());
    EXPECT_EQ(harness.mac.notificationCenter.bannerCount(), 0u);
}

}  // namespace
}  // namespace qvt::test
