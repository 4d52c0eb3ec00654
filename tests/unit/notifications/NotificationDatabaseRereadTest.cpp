// Later reads of a database the store has read before: whatever was committed in between, by any
// route, reaches the next read, while what did not change is neither copied nor decoded again.
#include <gtest/gtest.h>

#include <filesystem>

#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationText.h"
#include "unit/notifications/NotificationFixture.h"

namespace qvt::test {
namespace {

using sim::NotificationDatabaseWriter;
// The current time handed to readAll(), fixed so that results do not depend on the clock.
constexpr double kNow = 1'800'000'000;
const std::vector<std::uint8_t> kUuid{0x01, 0x02, 0x03, 0x04};

// Changes a database through a writer while one NotificationDatabase reads it several times. The
// tests that reread keep the same instance, because a new one would have no earlier read to reuse.
class NotificationDatabaseRereadTest : public ::testing::Test, protected NotificationFixture {
protected:
    // Keeps the order of the read, so comparing titles checks the sorting too.
    std::vector<std::string> titles(const NotificationDatabase::Read& read) {
        std::vector<std::string> out;
        for (const auto& item : read.items) out.push_back(item.title);
        return out;
    }
    // Gives the bytes as hex digits for an SQL blob literal, X'...', which lets a binary payload
    // travel inside statement text.
    static std::string hexOf(const std::string& bytes) {
        std::string hex;
        for (unsigned char byte : bytes) hex += NotificationText::hex(&byte, 1);
        return hex;
    }
    // The body is fixed, so payloads for titles of equal length, such as "Alpha" and "Bravo",
    // differ in the title alone.
    static std::string payloadTitled(const std::string& title) {
        return NotificationDatabaseWriter::requestPayload({.title = title, .body = "body"});
    }
};

TEST_F(NotificationDatabaseRereadTest, EveryKindOfChangeReachesTheNextRead) {
    struct Case {
        const char* name;
        const char* sql;  // {payload} stands for a payload titled "Bravo"
        std::vector<std::string> expected;
    };
    // Expected titles run newest first: the added row dated 400 goes ahead of the one dated 300,
    // and moving rec_id 1 from 100 to 500 takes "First" from the end to the front.
    const Case cases[] = {
        // Same rec_id, same payload length, other bytes: decoded again.
        {"payload rewritten",
         "UPDATE record SET data = X'{payload}' WHERE rec_id = 2",
         {"Third", "Bravo", "First"}},
        {"record deleted", "DELETE FROM record WHERE rec_id = 2", {"Third", "First"}},
        {"record added",
         "INSERT INTO record (rec_id, delivered_date, data) VALUES (9, 400, X'{payload}')",
         {"Bravo", "Third", "Alpha", "First"}},
        {"date changed",
         "UPDATE record SET delivered_date = 500 WHERE rec_id = 1",
         {"First", "Third", "Alpha"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case inserts rec_id 1 to 3 again, so the files of the case before have to go first.
        std::filesystem::remove_all(container());
        // The rows stay in the log: each change is a change of the "-wal" file only.
        auto db = databaseAt("db2/db", /*keepWalFrames=*/true);
        ASSERT_TRUE(db->insert({.recId = 1, .data = payloadTitled("First"), .deliveredDate = 100}));
        ASSERT_TRUE(db->insert({.recId = 2, .data = payloadTitled("Alpha"), .deliveredDate = 200}));
        ASSERT_TRUE(db->insert({.recId = 3, .data = payloadTitled("Third"), .deliveredDate = 300}));
        auto database = makeDatabase();
        ASSERT_EQ(titles(database.readAll(kNow)), (std::vector<std::string>{"Third", "Alpha", "First"}));
        // Nothing changed since the read above, so the change below meets a store that has already
        // reread an unchanged file.
        ASSERT_EQ(titles(database.readAll(kNow)), (std::vector<std::string>{"Third", "Alpha", "First"}));
        auto mainSize = std::filesystem::file_size(container() + "/db2/db");
        std::string sql = c.sql;
        // Statements without the placeholder, such as the delete, run as they are. The 9 is the
        // length of "{payload}".
        if (auto at = sql.find("{payload}"); at != std::string::npos)
            sql.replace(at, 9, hexOf(payloadTitled("Bravo")));
        ASSERT_TRUE(db->execute(sql));
        // Confirms the premise of the test: the main file kept its size, so looking at that file's
        // size alone would miss the change.
        EXPECT_EQ(std::filesystem::file_size(container() + "/db2/db"), mainSize);
        auto read = database.readAll(kNow);
        EXPECT_TRUE(read.isComplete);
        EXPECT_EQ(titles(read), c.expected);
    }
}

TEST_F(NotificationDatabaseRereadTest, AFileReplacedByOneOfTheSameSizeAndTimeIsReadAfresh) {
    std::string path = container() + "/db2/db";
    std::string spare = mac.files.homeDirectory() + "/spare/db";
    for (const auto& [where, title] : {std::pair{path, "Alpha"}, std::pair{spare, "Bravo"}}) {
        auto db = NotificationDatabaseWriter::create(where);
        ASSERT_TRUE(db);
        // Without write-ahead logging the rows are in the main file itself, so renaming that one
        // file moves the whole database.
        ASSERT_TRUE((*db)->execute("PRAGMA journal_mode=DELETE"));
        ASSERT_TRUE(
            (*db)->insert({.recId = 1, .uuid = kUuid, .data = payloadTitled(title), .deliveredDate = 100}));
    }
    ASSERT_EQ(std::filesystem::file_size(path), std::filesystem::file_size(spare));
    auto database = makeDatabase();
    ASSERT_EQ(titles(database.readAll(kNow)), (std::vector<std::string>{"Alpha"}));
    // The time is copied before the rename, which keeps it. Size and modification time then match
    // the file already read, and the replacement has to be noticed by something else, such as the
    // file's identity.
    std::filesystem::last_write_time(spare, std::filesystem::last_write_time(path));
    std::filesystem::rename(spare, path);
    EXPECT_EQ(titles(database.readAll(kNow)), (std::vector<std::string>{"Bravo"}));
}

TEST_F(NotificationDatabaseRereadTest, AnUnchangedDatabaseStillGetsTheApplicationsCurrentNames) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(
        db->insert({.appIdentifier = "com.example.notes", .data = payloadTitled("x"), .deliveredDate = 1}));
    auto database = makeDatabase();
    auto before = database.readAll(kNow);
    ASSERT_EQ(before.items.size(), 1u);
    EXPECT_EQ(before.items[0].appName, "com.example.notes");
    // Only the installed applications change here, not the database, so a name kept along with the
    // decoded row would be out of date in the next read.
    ASSERT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.example.notes"}));
    auto after = database.readAll(kNow);
    ASSERT_EQ(after.items.size(), 1u);
    EXPECT_EQ(after.items[0].appName, "Notes");
    EXPECT_EQ(after.items[0].title, "x");
}

TEST_F(NotificationDatabaseRereadTest, AccessTakenAwayFromAnUnchangedDatabaseIsStillAFailedRead) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(db->insert(record("kept", 100, kUuid)));
    auto database = makeDatabase();
    ASSERT_TRUE(database.readAll(kNow).isComplete);
    // The file is the same as at the last read, so a shortcut for unchanged files must not hide
    // that it can no longer be opened. The last good items are still returned, marked incomplete.
    mac.privacy.revoke(sim::PrivacyService::fullDiskAccess);
    auto failed = database.readAll(kNow);
    EXPECT_FALSE(failed.isComplete);
    EXPECT_EQ(titles(failed), (std::vector<std::string>{"kept"}));
    mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
    // Emptying the table after access returns separates the two outcomes: an empty complete read
    // replaces the kept items, while a failed one does not.
    ASSERT_TRUE(db->execute("DELETE FROM record"));
    auto emptied = database.readAll(kNow);
    EXPECT_TRUE(emptied.isComplete);
    EXPECT_TRUE(emptied.items.empty());
}

TEST_F(NotificationDatabaseRereadTest, RowsOfOneDateKeepTheirOrderAndUndatedRowsComeLast) {
    auto db = databaseAt("db2/db");
    ASSERT_TRUE(db->insert({.recId = 1, .data = payloadTitled("undated")}));
    ASSERT_TRUE(db->insert({.recId = 2, .data = payloadTitled("a"), .deliveredDate = 50}));
    ASSERT_TRUE(db->insert({.recId = 3, .data = payloadTitled("b"), .deliveredDate = 50}));
    ASSERT_TRUE(db->insert({.recId = 4, .data = payloadTitled("newest"), .deliveredDate = 90}));
    ASSERT_TRUE(db->execute("INSERT INTO record (rec_id, delivered_date) VALUES (5, NULL)"));
    auto read = makeDatabase().readAll(kNow);
    // The two rows dated 50 stay in rec_id order. Undated rows take the read's time as their
    // timestamp, so sorting by timestamp alone would put them first. Row 5 has no payload either
    // and gets the default title.
    EXPECT_EQ(titles(read), (std::vector<std::string>{"newest", "a", "b", "undated", "Notification"}));
}

}  // namespace
}  // namespace qvt::test
