// NotificationDatabase: Notification Center's own SQLite database, read from a private copy and
// updated in place only for the "presented" flag.
//
//   NotificationDatabase db({files, workspace, bundles, propertyLists, icons, log}, layout);
//   auto read = db.readAll(now);                  // every database file, newest first
//   db.writePresented({"0a1b", "rec_3f2a91c0_12"}, true);
//
// The copy is taken through SQLite's backup interface from a read-only connection to the system's
// file, so it is one consistent snapshot even while Notification Center writes its WAL. The polls
// copy into a database in memory and read it there; `copyDatabase` makes the same copy as a file
// in the private folder, turned into a plain rollback-journal file the reader opens read-only.
//
// Ids: the record's uuid in lower-case hexadecimal, else "rec_<file>_<rec_id>", where <file> names
// the database file the row came from, so that rows of two files never share an id and the
// write-back reaches only the file the notification was read from.
//
// A database that cannot be copied or read keeps what its last good read gave, and the read
// reports itself incomplete, so the caller can keep the user's marks through a passing failure.
//
// Polls repeat mostly unchanged reads, so each file keeps its last good read: a file to which
// nothing was committed since (NotificationDatabaseWatch) is neither copied nor read again, and a
// record whose payload bytes are the ones decoded before is not decoded again. The application
// facts (name, icon) are looked up afresh on every read, as they change without the database.
// Thread affinity: one queue (the store's poll queue); not safe for concurrent calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationDatabaseWatch.h"
#include "notifications/NotificationItem.h"
#include "notifications/NotificationRecord.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyLists.h"
#include "platform/Result.h"
#include "platform/Workspace.h"

namespace qvt {

class NotificationDatabase {
public:
    static constexpr const char* kContainerPath = "/Library/Group Containers/group.com.apple.usernoted";
    static constexpr const char* kPrivatePath = "/Library/Caches/com.quorvantile.macos/notifications";
    static constexpr const char* kDatabaseFileName = "db";
    static constexpr const char* kCopyFileName = "qvt_usernoted.db";

    struct Ports {
        FileSystem& files;
        Workspace& workspace;
        Bundles& bundles;
        PropertyLists& propertyLists;
        std::shared_ptr<AppIconCache> iconCache;  // may be empty: no icons
        LogSink& log;
    };

    // Where the system's files are and where the private copy goes (a folder only this user reads).
    struct Layout {
        std::string containerDirectory;
        std::string privateDirectory;
        // The layout under the user's home folder.
        static Layout underHome(const std::string& home);
    };

    struct Read {
        std::vector<NotificationItem> items;
        // Ids whose rows carry no date at all; their timestamp is the read's `now`.
        std::set<std::string> undatedIds;
        // False when a file could not be copied or read in full this time.
        bool isComplete = true;
    };

    NotificationDatabase(Ports ports, Layout layout);

    // The database files, newest first; cached while any of them exists.
    std::vector<std::string> databaseURLs();
    // The private consistent copy of one file, in the private folder. Errors: "copy_failed".
    Result<std::string> copyDatabase(const std::string& path);
    // The records of a private copy, in row order, with ids qualified by `fileTag`. Errors:
    // "open_failed", "prepare_failed", "read_failed" (the rows ended early).
    Result<Read> readDatabase(const std::string& copyPath, const std::string& fileTag, double now);
    // Every database file, the newer file's item first when two hold one id.
    Read readAll(double now);

    // Writes "presented" for the ids into the files they were read from (a uuid not seen yet goes
    // to every file; a record id names its own file).
    void writePresented(const std::vector<std::string>& ids, bool presented);
    // Writes "presented" for the ids into one file, as given.
    void writePresented(const std::vector<std::string>& ids, bool presented, const std::string& path);

    // The tag of a database file in record ids.
    std::string fileTag(const std::string& path) const;
    // The record number of "rec_<tag>_<n>", "rec_<n>" or "<n>"; with the tag when there is one.
    struct RecordId {
        std::optional<std::string> tag;
        std::int64_t number = 0;
    };
    static std::optional<RecordId> parseRecordId(std::string_view id);

    struct AppFacts {
        std::optional<std::string> path;
        std::string name;
        std::optional<SharedText> icon;
    };
    using AppFactsCache = std::map<std::optional<std::string>, AppFacts>;
    struct MappedRecord {
        NotificationItem item;
        bool isUndated = false;
    };
    // What a record's payload says.
    struct DecodedPayload {
        std::optional<std::string> title;
        std::optional<std::string> body;
        std::optional<std::string> app;  // a non-empty "app"
        std::optional<PlistValue> date;
    };
    // One row as a list item; `cache` keeps the application lookups of one read.
    MappedRecord mapRecord(const NotificationRecord& record, const std::string& fileTag, double now,
                           AppFactsCache& cache) const;

    std::string appDisplayName(const std::optional<std::string>& bundleIdentifier,
                               const std::optional<std::string>& appPath) const;

    const Layout& layout() const { return layout_; }

private:
    // One row of the SELECT, its texts pointing into SQLite's buffers.
    struct RowView {
        std::int64_t recId = 0;
        double deliveredDate = 0;
        double requestDate = 0;
        int presented = 0;
        std::string_view uuid;
        std::optional<std::string_view> appIdentifier;
    };
    struct CachedPayload {
        std::string bytes;
        DecodedPayload decoded;
    };
    // Decoded payloads by rec_id, each with the bytes it was decoded from.
    using PayloadCache = std::unordered_map<std::int64_t, CachedPayload>;
    struct FileState {
        std::unique_ptr<NotificationDatabaseWatch> watch;
        // The stamp the last good read was taken under; none before the first.
        std::optional<NotificationDatabaseWatch::Stamp> stamp;
        // The last good read, without application facts.
        std::vector<NotificationItem> items;
        std::set<std::string> undatedIds;
        PayloadCache payloads;
    };

    const AppFacts& appFacts(const std::optional<std::string>& bundleIdentifier, AppFactsCache& cache) const;
    std::vector<std::string> searchDatabaseFiles() const;
    // Every file named "db" below the folder, hidden entries left out, at most `depth` folders down.
    void addDatabaseFilesBelow(const std::string& folder, int depth,
                               const std::function<void(std::string)>& add) const;
    void removeCopyFiles() const;
    bool preparePrivateDirectory(std::string& why) const;
    Result<SqliteConnection> copyToMemory(const std::string& path);
    // The file's current records into `state`; false when it could not be copied or read.
    bool refresh(const std::string& path, FileState& state, double now);
    Result<Read> readCopy(sqlite3* db, const std::string& fileTag, double now, PayloadCache& cache) const;
    DecodedPayload decodePayload(std::string_view bytes) const;
    MappedRecord itemFrom(const RowView& row, const DecodedPayload* payload, const std::string& fileTag,
                          double now) const;

    Ports ports_;
    Layout layout_;
    Logger logger_;
    std::vector<std::string> cachedDatabaseURLs_;
    // Each file's watch and last complete read, kept through failed reads.
    std::map<std::string, FileState> files_;
    bool privateDirectoryReady_ = false;
};

}  // namespace qvt
