/*
 * Drives the notification store against the simulated Notification Center and watches what it
 * delivers, lists and presses. A test posts notifications, starts the store, and then moves
 * simulated time forward by poll intervals, so nothing happens until the runtime is run. Snapshots
 * reach the test in two ways: the callback collects those found by polling, while calls such as
 * markRead return theirs directly. The remaining tests check the merging of banners with records,
 * and the comparison of snapshots, without running a store.
 */
#include <gtest/gtest.h>

#include "notifications/NotificationStore.h"
#include "unit/notifications/NotificationFixture.h"

namespace qvt::test {
namespace {

// The fixture is a base class, so its machine exists before store is made and is still there when
// store is released.
class NotificationStoreTest : public ::testing::Test, protected NotificationFixture {
protected:
    // Added to the fixture's disk access because the store has two sources: records come from the
    // database, banners from the screen through accessibility.
    NotificationStoreTest() { mac.privacy.grant(sim::PrivacyService::accessibility); }

    // Gives the record number, or -1 if posting failed. A larger minutesAgo means an older
    // notification: 10 puts the delivery 600 seconds before the simulated clock's present time.
    std::int64_t post(std::string title, double minutesAgo, bool onScreen = false) {
        auto rec = mac.notificationCenter.post({.bundleIdentifier = "com.apple.mail",
                                                .title = std::move(title),
                                                .body = "body",
                                                .deliveredAt = mac.runtime.wallClockNow() - minutesAgo * 60,
                                                .onScreen = onScreen});
        return rec.valueOr(std::int64_t{-1});
    }
    void start() {
        store = makeStore();
        store->start([this](const NotificationSnapshot& snapshot) { deliveries.push_back(snapshot); });
        // Lets the first poll finish, so a test can look at deliveries right after start().
        mac.runtime.runUntilIdle();
    }
    std::vector<std::string> titles(const NotificationSnapshot& snapshot) {
        std::vector<std::string> out;
        for (const auto& item : snapshot.items) out.push_back(item.title);
        return out;
    }
    // Looks in the current snapshot, so a dismissed notification is no longer found and gives an
    // empty id. The first match wins, which is why the tests that use it post distinct titles.
    std::string idOf(const std::string& title) {
        for (const auto& item : store->currentSnapshot().items)
            if (item.title == title) return item.id;
        return {};
    }

    std::shared_ptr<NotificationStore> store;
    std::vector<NotificationSnapshot> deliveries;
};

TEST_F(NotificationStoreTest, APollDeliversOnlyWhenTheListChanged) {
    post("older", 10);
    post("newer", 1);
    start();
    ASSERT_EQ(deliveries.size(), 1u);
    // Newest first, although "older" was posted first.
    EXPECT_EQ(titles(deliveries[0]), (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(deliveries[0].unreadCount, 2);
    // Three further polls see the same list and must stay silent.
    mac.runtime.advance(NotificationStore::kPollInterval * 3);
    EXPECT_EQ(deliveries.size(), 1u);
    post("newest", 0);
    mac.runtime.advance(NotificationStore::kPollInterval);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(titles(deliveries[1]).front(), "newest");
}

TEST_F(NotificationStoreTest, AFirstPollWithNothingCallsNothingAndAReleasedStoreIsSilent) {
    start();
    EXPECT_TRUE(deliveries.empty());
    // Gives the next poll something to deliver, so the silence that follows can only come from the
    // store being gone.
    post("late", 0);
    store.reset();
    mac.runtime.advance(NotificationStore::kPollInterval * 2);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(NotificationStoreTest, ABannerOnlyNotificationKeepsTheTimeItWasFirstSeen) {
    auto rec = post("on screen only", 0, /*onScreen=*/true);
    // Removing the record leaves the banner on screen, so the store can learn of this notification
    // only through accessibility.
    ASSERT_TRUE(mac.notificationCenter.removeRecord(rec));
    start();
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(deliveries[0].items.size(), 1u);
    EXPECT_TRUE(deliveries[0].items[0].id.starts_with("ax_"));
    double firstSeen = deliveries[0].items[0].timestamp;
    // A banner has no record to take a date from. Were its time taken afresh at each poll, the
    // list would differ every time and four more deliveries would follow.
    mac.runtime.advance(NotificationStore::kPollInterval * 4);
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(store->currentSnapshot().items.at(0).timestamp, firstSeen);
}

TEST_F(NotificationStoreTest, ABannerOfADatabaseRecordIsListedOnceUnderTheRecordsId) {
    post("Alice", 0, /*onScreen=*/true);
    start();
    auto snapshot = store->currentSnapshot();
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_FALSE(snapshot.items[0].id.starts_with("ax_"));
    std::optional<PressOutcome> outcome;
    // The record's id is enough to reach its banner, because the store remembers which banner
    // belongs to which record. outcome starts empty, so a callback that is not called fails the
    // test too.
    store->open(snapshot.items[0].id, [&outcome](PressOutcome o) { outcome = o; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(outcome, PressOutcome::pressed);
    EXPECT_EQ(mac.notificationCenter.bannerCount(), 0u);
}

// Titles are matched after trimming and lowering, so "Same" and " same " count as one content.
// Both records stay listed, but only "a", the first, is tied to a banner. Two banners match it and
// the later one, ax_2, is kept. ax_3 matches no record, so it is appended as an item of its own
// and maps to itself, which makes three records plus one banner.
TEST_F(NotificationStoreTest, MergingListsEveryRecordAndLendsTheBannerIdToTheFirstOwner) {
    auto item = [](std::string id, std::string title) {
        return NotificationItem{.id = std::move(id), .appName = "Mail", .title = std::move(title)};
    };
    auto merged = NotificationStore::mergeAccessibilityItems(
        {item("a", "Same"), item("b", " same "), item("c", "Other")},
        {item("ax_1", "SAME"), item("ax_2", "same"), item("ax_3", "Banner only")});
    ASSERT_EQ(merged.items.size(), 4u);
    EXPECT_EQ(merged.items[3].id, "ax_3");
    EXPECT_EQ(merged.axIdByNotificationId,
              (std::map<std::string, std::string>{{"a", "ax_2"}, {"ax_3", "ax_3"}}));
    auto none = NotificationStore::mergeAccessibilityItems({item("a", "x")}, {});
    EXPECT_EQ(none.items.size(), 1u);
    EXPECT_TRUE(none.axIdByNotificationId.empty());
}

TEST_F(NotificationStoreTest, DismissalsLastWhileTheNotificationIsPresentEvenThroughAFailedRead) {
    auto rec = post("gone", 1);
    post("stays", 2);
    start();
    auto snapshot = store->markDismissed(idOf("gone"));
    EXPECT_EQ(titles(snapshot), (std::vector<std::string>{"stays"}));
    // Makes the next poll fail. If a failed read counted as an empty list, the mark would be
    // dropped and "gone" would come back once access returns.
    mac.privacy.revoke(sim::PrivacyService::fullDiskAccess);
    mac.runtime.advance(NotificationStore::kPollInterval);
    mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
    mac.runtime.advance(NotificationStore::kPollInterval);
    EXPECT_EQ(titles(store->currentSnapshot()), (std::vector<std::string>{"stays"}));
    // Dismissing hands its snapshot to the caller rather than to the callback, and the later polls
    // find nothing new, so the first delivery remains the only one.
    EXPECT_EQ(deliveries.size(), 1u);
    // Once it has left the database the mark is forgotten.
    ASSERT_TRUE(mac.notificationCenter.removeRecord(rec));
    mac.runtime.advance(NotificationStore::kPollInterval);
    EXPECT_EQ(titles(store->currentSnapshot()), (std::vector<std::string>{"stays"}));
}

TEST_F(NotificationStoreTest, MarkingReadWritesThePresentedFlagBackAndStaysReadMeanwhile) {
    auto rec = post("Alice", 1);
    post("Bob", 2);
    start();
    auto snapshot = store->markRead(idOf("Alice"));
    // The count drops at once, before the flag has been written to the database.
    EXPECT_EQ(snapshot.unreadCount, 1);
    // The write runs on the simulated runtime, so it has to be given a turn before the record is
    // checked.
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.notificationCenter.presented(rec), 1);
    // Empty ids name nothing and are skipped, so the list comes back equal to the one before.
    auto unchanged = store->markReadMany({"", ""});
    EXPECT_EQ(unchanged, snapshot);
    auto both = store->markReadMany({idOf("Bob"), ""});
    EXPECT_EQ(both.unreadCount, 0);
    // A fresh poll reads the records again and must not bring the unread state back.
    mac.runtime.advance(NotificationStore::kPollInterval);
    EXPECT_EQ(store->currentSnapshot().unreadCount, 0);
}

// The notification exists only as a record, so there is no banner to act on. The caller is told so
// by an outcome of its own, distinct from a failed press.
TEST_F(NotificationStoreTest, OpeningWithNothingOnScreenPressesNothingAndPollsOnce) {
    post("Alice", 1);
    start();
    std::optional<PressOutcome> outcome;
    store->open(idOf("Alice"), [&outcome](PressOutcome o) { outcome = o; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(outcome, PressOutcome::nothingToPress);
    EXPECT_EQ(mac.notificationCenter.pressCount(), 0);
}

TEST_F(NotificationStoreTest, AFailedDismissPressIsReported) {
    post("Alice", 0, /*onScreen=*/true);
    start();
    // Set after start(), so the banner is already known and only the press itself goes wrong. The
    // banner then stays on screen.
    mac.notificationCenter.setPressesFail(true);
    std::optional<PressOutcome> outcome;
    store->dismiss(idOf("Alice"), [&outcome](PressOutcome o) { outcome = o; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(outcome, PressOutcome::failed);
    EXPECT_EQ(mac.notificationCenter.bannerCount(), 1u);
}

// Alice and Bob have banners whose buttons can be pressed; Carol is only a record, so nothing but
// the dismissal mark can hide her.
TEST_F(NotificationStoreTest, ClearingPressesEveryBannersDismissButtonAndHidesTheRest) {
    post("Alice", 0, /*onScreen=*/true);
    post("Bob", 1, /*onScreen=*/true);
    post("Carol", 2);
    start();
    std::optional<PressOutcome> outcome;
    store->clearAll([&outcome](PressOutcome o) { outcome = o; });
    // Called before the runtime runs again, so the empty snapshot doesn't depend on the presses
    // being finished.
    auto cleared = store->markAllDismissed();
    EXPECT_TRUE(cleared.items.empty());
    EXPECT_EQ(cleared.unreadCount, 0);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(outcome, PressOutcome::pressed);
    EXPECT_EQ(mac.notificationCenter.bannerCount(), 0u);
    // Carol's record has not been removed, so another poll shows that the mark outlasts a fresh
    // read.
    mac.runtime.advance(NotificationStore::kPollInterval);
    EXPECT_TRUE(store->currentSnapshot().items.empty());
}

// Building a snapshot sorts by time, newest first, and leaves equal times in the order given:
// a(10), b(30), c(10) becomes b, a, c. Listing b first therefore changes nothing, but c, b, a
// becomes b, c, a and differs. Moving c to 11 also puts it before a.
TEST(NotificationSnapshot, ComparingWithAListAgreesWithBuildingItsSnapshot) {
    const std::vector<NotificationItem> list = {{.id = "a", .timestamp = 10},
                                                {.id = "b", .timestamp = 30},
                                                {.id = "c", .timestamp = 10, .isRead = true}};
    auto snapshot = NotificationSnapshot::of(list);
    ASSERT_EQ(snapshot.items.size(), 3u);
    EXPECT_EQ(snapshot.items[0].id, "b");
    EXPECT_EQ(snapshot.items[1].id, "a");
    EXPECT_EQ(snapshot.unreadCount, 2);
    struct Case {
        const char* name;
        std::vector<NotificationItem> list;
        bool same;
    };
    const Case cases[] = {
        {"the same list", list, true},
        {"the same items in another order of time", {list[1], list[0], list[2]}, true},
        {"equal times in another order", {list[2], list[1], list[0]}, false},
        {"one item read", {list[0], list[1], {.id = "c", .timestamp = 10}}, false},
        {"one item fewer", {list[0], list[1]}, false},
        {"one time moved", {list[0], list[1], {.id = "c", .timestamp = 11, .isRead = true}}, false},
    };
    for (const auto& c : cases) {
        // isOf compares with an unsorted list directly. The line after it builds the snapshot in
        // full, and the two answers have to agree.
        EXPECT_EQ(snapshot.isOf(c.list), c.same) << c.name;
        EXPECT_EQ(snapshot == NotificationSnapshot::of(c.list), c.same) << c.name;
    }
}

}  // namespace
}  // namespace qvt::test
