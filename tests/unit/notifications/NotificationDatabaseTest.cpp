/*
 * Checks how rows of notification databases become items, and how the read state is written back.
 * A test fills one or more files through a writer, then lets a NotificationDatabase find them and
 * merge their rows with readAll(), which also reports whether the read was complete and which ids
 * had no date. writePresented() takes those ids and has to find the right row in the right file,
 * so ids made from record numbers carry a tag for their file. Where the age of files matters, it
 * is set after the last insert.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationText.h"
#include "unit/notifications/NotificationFixture.h"

namespace qvt::test {
namespace {

using sim::NotificationDatabaseWriter;
// The time handed to readAll(); it also becomes the timestamp of records without any date.
constexpr double kNow = 1'800'000'000;
// Sixteen bytes, which an item's id shows as 32 lowercase hex digits. Rows inserted with the same
// value count as one notification.
const std::vector<std::uint8_t> kUuid{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71,
                                      0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9};

class NotificationDatabaseTest : public ::testing::Test, protected NotificationFixture {
protected:
    std::vector<std::string> ids(const NotificationDatabase::Read& read) {
        std::vector<std::string> out;
        for (const auto& item : read.items) out.push_back(item.id);
        return out;
    }
    // Sets a file's modification time to so many seconds before now, so that the order of two
    // files does not hang on how quickly they were written.
    void setAge(const std::string& relative, int secondsAgo) {
        auto path = std::filesystem::path(container() + "/" + relative);
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
};

TEST_F(NotificationDatabaseTest, RecordsBecomeItemsWithTheirIdsNamesDatesAndReadState) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(
        db->insert({.recId = 12,
                    .appIdentifier = "com.apple.mail",
                    .uuid = kUuid,
                    .data = NotificationDatabaseWriter::requestPayload({.title = "Alice", .body = "Lunch?"}),
                    .deliveredDate = 7.3e8,
                    .presented = 1}));
    // With no uuid the id is built from the file's tag and the record number. With no payload the
    // title falls back to "Notification" and the body to an empty text.
    ASSERT_TRUE(db->insert({.recId = 13, .appIdentifier = "com.unknown.app", .deliveredDate = 7.2e8}));
    // An empty uuid counts as none, a missing application gives "Unknown App", and the request
    // date serves where there is no delivery date.
    ASSERT_TRUE(db->insert({.recId = 14, .uuid = std::vector<std::uint8_t>{}, .requestDate = 7.1e8}));
    auto database = makeDatabase();
    auto read = database.readAll(kNow);
    ASSERT_TRUE(read.isComplete);
    std::string tag = database.fileTag(container() + "/db2/db");
    // Pinned as a literal because the tag is part of the ids of rows without a uuid: a different
    // derivation would change those ids.
    EXPECT_EQ(tag, "403eda8b");
    ASSERT_EQ(ids(read), (std::vector<std::string>{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", "rec_" + tag + "_13",
                                                   "rec_" + tag + "_14"}));
    const auto& mail = read.items[0];
    EXPECT_EQ(mail.bundleIdentifier, "com.apple.mail");
    EXPECT_EQ(mail.appName, "Mail");
    EXPECT_EQ(mail.title, "Alice");
    EXPECT_EQ(mail.body, "Lunch?");
    // Stored dates count from Apple's reference date, and 978,307,200 seconds shift them to Unix
    // time: 978,307,200 + 730,000,000 = 1,708,307,200.
    EXPECT_EQ(mail.timestamp, 978'307'200 + 7.3e8);
    EXPECT_TRUE(mail.isRead);
    EXPECT_EQ(read.items[1].appName, "com.unknown.app");
    EXPECT_EQ(read.items[1].title, "Notification");
    EXPECT_EQ(read.items[1].body, "");
    EXPECT_FALSE(read.items[1].isRead);
    EXPECT_EQ(read.items[2].appName, "Unknown App");
    EXPECT_EQ(read.items[2].timestamp, 978'307'200 + 7.1e8);
    // The row with only a request date still counts as dated.
    EXPECT_TRUE(read.undatedIds.empty());
}

// Thousands of notifications may come from a handful of applications: in each read, the items
// of one application refer to its one icon instead of carrying a copy each, also when the read
// reuses the items it kept from the file's last read.
TEST_F(NotificationDatabaseTest, TheItemsOfOneApplicationShareItsIconInEachRead) {
    auto icons = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    (void)mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"});
    auto db = databaseAt("db2/db");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(db->insert(record("Mail " + std::to_string(i), 7e8 + i)));
    ASSERT_TRUE(db->insert({.appIdentifier = "com.apple.Notes", .deliveredDate = 7e8 + 9}));
    NotificationDatabase database({mac.files, mac.workspace, mac.bundles, mac.propertyLists, icons, mac.log},
                                  layout());
    const std::string mailIcon = icons->iconBase64(*mac.workspace.pathForApplication("com.apple.mail"));
    // The second round reads an unchanged file, which covers items reused from the first.
    for (double now : {kNow, kNow + 1}) {
        auto read = database.readAll(now);
        ASSERT_EQ(read.items.size(), 4u);
        // Starts anew for each read, since sharing is required within one read and not between
        // two.
        const std::string* shared = nullptr;
        for (const auto& item : read.items) {
            ASSERT_TRUE(item.iconBase64.has_value()) << item.title;
            if (item.bundleIdentifier != "com.apple.mail") {
                EXPECT_NE(&item.iconBase64->str(), shared);
                continue;
            }
            EXPECT_EQ(*item.iconBase64, mailIcon) << item.title;
            if (!shared) shared = &item.iconBase64->str();
            // Compares addresses, because equal text would also hold for separate copies of the
            // icon.
            EXPECT_EQ(&item.iconBase64->str(), shared) << item.title;
        }
    }
}

TEST_F(NotificationDatabaseTest, ThePayloadsApplicationOverridesTheRecordsAndTheNewestRowOfAnIdWins) {
    auto db = databaseAt("db2/db");
    auto payload = NotificationDatabaseWriter::requestPayload({.app = "com.apple.mail", .title = "New"});
    // The newer of the two rows with this uuid is inserted first, so neither "last row wins" nor
    // the record number can give the right answer; the delivery date has to decide, 200 over 100.
    ASSERT_TRUE(
        db->insert({.appIdentifier = "com.other", .uuid = kUuid, .data = payload, .deliveredDate = 200}));
    ASSERT_TRUE(db->insert({.appIdentifier = "com.other",
                            .uuid = kUuid,
                            .data = NotificationDatabaseWriter::requestPayload({.title = "Old"}),
                            .deliveredDate = 100}));
    // An empty application in the payload does not override the record's own, so this item still
    // belongs to Mail.
    ASSERT_TRUE(
        db->insert({.appIdentifier = "com.apple.mail",
                    .data = NotificationDatabaseWriter::requestPayload({.app = "", .title = "Empty app"}),
                    .deliveredDate = 50}));
    auto read = makeDatabase().readAll(kNow);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].title, "New");
    EXPECT_EQ(read.items[0].bundleIdentifier, "com.apple.mail");
    EXPECT_EQ(read.items[0].appName, "Mail");
    EXPECT_EQ(read.items[1].bundleIdentifier, "com.apple.mail");
}

TEST_F(NotificationDatabaseTest, RecordsWithoutAnyDateAreReportedUndated) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(db->insert({.recId = 1, .data = NotificationDatabaseWriter::requestPayload({.title = "x"})}));
    // This record has no date of its own, but the one inside its payload is enough to keep it out
    // of undatedIds.
    ASSERT_TRUE(db->insert(
        {.recId = 2, .data = NotificationDatabaseWriter::requestPayload({.date = 1.7e9, .title = "y"})}));
    auto read = makeDatabase().readAll(kNow);
    ASSERT_EQ(read.items.size(), 2u);
    // Picks the items by title, so the test does not depend on where an undated item is sorted.
    const auto& undated = read.items[0].title == "x" ? read.items[0] : read.items[1];
    const auto& dated = read.items[0].title == "x" ? read.items[1] : read.items[0];
    // The item carries the time of the read, which looks like any other timestamp; undatedIds is
    // what tells it from a stored date.
    EXPECT_EQ(undated.timestamp, kNow);
    EXPECT_EQ(dated.timestamp, 1.7e9);
    EXPECT_EQ(read.undatedIds, (std::set<std::string>{undated.id}));
}

TEST_F(NotificationDatabaseTest, FilesAreFoundOnceNewestFirstAndTheCacheHoldsWhileOneExists) {
    auto older = databaseAt("db2/db");
    auto newer = databaseAt("nested/deeper/db");
    // A database in a folder whose name starts with a dot; it must not appear among the URLs
    // below.
    auto hidden = databaseAt(".hidden/db");
    ASSERT_TRUE(older->insert(record("older", 100, kUuid)));
    ASSERT_TRUE(newer->insert(record("newer", 50, kUuid)));
    // Comes after the inserts, because writing to a file would move its modification time again.
    setAge("db2/db", 100);
    setAge("nested/deeper/db", 10);
    auto database = makeDatabase();
    EXPECT_EQ(database.databaseURLs(),
              (std::vector<std::string>{container() + "/nested/deeper/db", container() + "/db2/db"}));
    // The newer file's item wins the shared uuid.
    auto read = database.readAll(kNow);
    ASSERT_EQ(read.items.size(), 1u);
    // The newer file's row has the earlier delivery date, 50 against 100, so between files the
    // file's age decides and not the row's date.
    EXPECT_EQ(read.items[0].title, "newer");
    auto later = databaseAt("db3/db");
    // The new file is not picked up while the list found earlier still holds.
    EXPECT_EQ(database.databaseURLs().size(), 2u);
    std::filesystem::remove(container() + "/nested/deeper/db");
    // The removed file drops out, but one known file is left, so no new search takes place and db3
    // stays unlisted.
    EXPECT_EQ(database.databaseURLs(), (std::vector<std::string>{container() + "/db2/db"}));
}

TEST_F(NotificationDatabaseTest, RecordIdsOfTwoFilesStaySeparateAndTheWriteBackReachesOnlyItsOwnFile) {
    auto first = databaseAt("db2/db");
    auto second = databaseAt("db/db");
    // Both files use record number 12 without a uuid. Without the tag in the id the two rows would
    // merge into one item, and a write-back could mark the wrong file.
    ASSERT_TRUE(first->insert({.recId = 12,
                               .data = NotificationDatabaseWriter::requestPayload({.title = "a"}),
                               .deliveredDate = 10}));
    ASSERT_TRUE(second->insert({.recId = 12,
                                .data = NotificationDatabaseWriter::requestPayload({.title = "b"}),
                                .deliveredDate = 20}));
    auto database = makeDatabase();
    auto read = database.readAll(kNow);
    ASSERT_EQ(read.items.size(), 2u);
    const auto& fromFirst = read.items[0].title == "a" ? read.items[0] : read.items[1];
    database.writePresented({fromFirst.id}, true);
    EXPECT_EQ(first->presented(12), 1);
    EXPECT_EQ(second->presented(12), 0);
}

TEST_F(NotificationDatabaseTest, TheWriteBackParsesIdsAsUuidFirstThenRecordNumber) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(db->insert({.recId = 12}));
    ASSERT_TRUE(db->insert({.recId = 13, .uuid = std::vector<std::uint8_t>{0x0a, 0x1b}}));
    ASSERT_TRUE(db->insert({.recId = 14, .uuid = std::vector<std::uint8_t>{0x12, 0x34}}));
    ASSERT_TRUE(db->insert({.recId = 1234}));
    ASSERT_TRUE(db->insert({.recId = 15}));
    auto database = makeDatabase();
    // Here the file is named by the last argument, so "rec_12" needs no tag. "1234" reads as the
    // uuid bytes 12 34 and marks row 14, not record 1234. "ax_123" fits neither form and is passed
    // over.
    database.writePresented({"rec_12", "0a1b", "ax_123", "1234"}, true, container() + "/db2/db");
    EXPECT_EQ(db->presented(12), 1);
    EXPECT_EQ(db->presented(13), 1);
    EXPECT_EQ(db->presented(14), 1);
    EXPECT_EQ(db->presented(1234), 0);
    EXPECT_EQ(db->presented(15), 0);
}

TEST_F(NotificationDatabaseTest, AFailedCopyOrReadKeepsTheLastGoodItemsAndSaysItIsIncomplete) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(db->insert(record("kept", 100, kUuid)));
    auto database = makeDatabase();
    ASSERT_EQ(database.readAll(kNow).items.size(), 1u);
    // Makes the copy of the file fail while the file itself stays as it was.
    mac.privacy.revoke(sim::PrivacyService::fullDiskAccess);
    auto failed = database.readAll(kNow);
    EXPECT_FALSE(failed.isComplete);
    // The last good items come back, so a passing failure does not look like an emptied list;
    // isComplete tells the caller the difference.
    ASSERT_EQ(failed.items.size(), 1u);
    EXPECT_EQ(failed.items[0].title, "kept");
    EXPECT_TRUE(mac.log.contains("Notification db copy failed: "));
    mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
    EXPECT_TRUE(database.readAll(kNow).isComplete);
}

TEST_F(NotificationDatabaseTest, ACopyThatIsNotADatabaseFailsToReadRatherThanReadingEmpty) {
    auto database = makeDatabase();
    // readDatabase() is called directly on a file the test provides, so the private folder has to
    // exist before the junk is written into it.
    std::filesystem::create_directories(database.layout().privateDirectory);
    std::string junk = database.layout().privateDirectory + "/junk.db";
    ASSERT_TRUE(mac.files.writeFile(junk, std::string(4096, 'x')));
    auto read = database.readDatabase(junk, "t", kNow);
    ASSERT_FALSE(read);
    // SQLite does not read the file's header on opening, so junk is noticed only when the first
    // statement is prepared. A missing file already fails to open, hence the different code below.
    EXPECT_EQ(read.error().code, "prepare_failed");
    auto missing = database.readDatabase(database.layout().privateDirectory + "/none.db", "t", kNow);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "open_failed");
}

TEST_F(NotificationDatabaseTest, TheCopyHoldsRowsThatAreStillOnlyInTheWriteAheadLog) {
    auto db = databaseAt("db2/db", /*keepWalFrames=*/true);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(db->insert(record("row " + std::to_string(i), 100 + i)));
    ASSERT_TRUE(std::filesystem::exists(container() + "/db2/db-wal"));
    // Without frames in the log the rows would be in the main file, and the test would pass
    // without showing that the copy includes the log.
    ASSERT_GT(std::filesystem::file_size(container() + "/db2/db-wal"), 0u);
    auto database = makeDatabase();
    auto read = database.readAll(kNow);
    EXPECT_TRUE(read.isComplete);
    // The rows have no uuid, so their record numbers keep the 50 ids apart.
    EXPECT_EQ(read.items.size(), 50u);
    // The private copy lives in a folder only the user may enter, with no journal beside it.
    auto perms = std::filesystem::status(database.layout().privateDirectory).permissions();
    // Masking with all leaves the read, write and enter bits; equality with owner_all then means
    // that group and others have none.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(database.layout().privateDirectory + "/qvt_usernoted.db-wal"));
}

}  // namespace
}  // namespace qvt::test
