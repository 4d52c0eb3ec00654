// The private copy of a Notification Center database that another thread keeps writing: every copy
// opens and holds whole transactions only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "notifications/NotificationDatabase.h"
#include "platform/sim/NotificationDatabaseWriter.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

constexpr int kRowsPerTransaction = 5;
constexpr int kBatches = 300;
constexpr int kMaxCopies = 200;

TEST(NotificationDatabaseCopy, EveryCopyOfADatabaseBeingWrittenIsConsistent) {
    sim::SimMac mac;
    mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
    auto layout = NotificationDatabase::Layout::underHome(mac.files.homeDirectory());
    std::string path = layout.containerDirectory + "/db2/db";
    auto writer = sim::NotificationDatabaseWriter::create(path);
    ASSERT_TRUE(writer);
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> written{0};
    std::thread notificationCenter([&] {
        auto db = sim::NotificationDatabaseWriter::create(path);
        ASSERT_TRUE(db);
        for (int batch = 0; batch < kBatches && !stop.load(); ++batch) {
            ASSERT_TRUE((*db)->execute("BEGIN IMMEDIATE"));
            for (int i = 0; i < kRowsPerTransaction; ++i) {
                std::string title = "row " + std::to_string(batch * kRowsPerTransaction + i);
                ASSERT_TRUE((*db)->insert(
                    {.appIdentifier = "com.apple.mail",
                     .data = sim::NotificationDatabaseWriter::requestPayload({.title = title, .body = "b"}),
                     .deliveredDate = 7e8 + batch}));
            }
            ASSERT_TRUE((*db)->execute("COMMIT"));
            written.fetch_add(kRowsPerTransaction);
            // Checkpoints now and then move the log into the main file while copies are taken.
            if (batch % 7 == 0) {
                ASSERT_TRUE((*db)->execute("PRAGMA wal_checkpoint(PASSIVE)"));
            }
        }
        finished.store(true);
    });
    // The writer stops and is joined however the loop below ends.
    struct JoinOnExit {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~JoinOnExit() {
            stop.store(true);
            if (thread.joinable()) thread.join();
        }
    } joinOnExit{stop, notificationCenter};
    NotificationDatabase database(
        {mac.files, mac.workspace, mac.bundles, mac.propertyLists, nullptr, mac.log}, layout);
    std::size_t lastCount = 0;
    // Copies are taken for as long as the writer writes.
    int copies = 0;
    for (; copies < kMaxCopies && !finished.load(); ++copies) {
        auto copied = database.copyDatabase(path);
        ASSERT_TRUE(copied) << copied.error().message;
        auto read = database.readDatabase(*copied, "t", 0);
        ASSERT_TRUE(read) << read.error().message;
        std::size_t count = read->items.size();
        EXPECT_EQ(count % kRowsPerTransaction, 0u) << "a copy holds half a transaction";
        EXPECT_GE(count, lastCount) << "a copy lost rows an earlier one had";
        for (const auto& item : read->items) ASSERT_TRUE(item.title.starts_with("row ")) << item.title;
        lastCount = count;
        // The polls' own path (a copy in memory, skipped while nothing was committed) holds whole
        // transactions too.
        auto polled = database.readAll(0);
        EXPECT_TRUE(polled.isComplete);
        EXPECT_EQ(polled.items.size() % kRowsPerTransaction, 0u) << "a poll holds half a transaction";
    }
    notificationCenter.join();
    EXPECT_GT(copies, 1) << "the copies overlapped the writing";
    auto final = database.readAll(0);
    EXPECT_TRUE(final.isComplete);
    EXPECT_EQ(final.items.size(), static_cast<std::size_t>(written.load()));
}

}  // namespace
}  // namespace qvt
