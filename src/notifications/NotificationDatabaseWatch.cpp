#include "notifications/NotificationDatabaseWatch.h"

namespace qvt {

namespace {

// False when something is at the path but cannot be examined.
bool examine(const FileSystem& files, const std::string& path, bool withTimes, std::optional<FileFacts>& facts) {
    auto found = files.fileFacts(path);
    if (!found) return false;
    facts = *found;
    if (facts && !withTimes) {
        facts->size = 0;
        facts->modified = 0;
    }
    return true;
}

}  // namespace

NotificationDatabaseWatch::Stamp NotificationDatabaseWatch::stamp() {
    Stamp stamp;
    // The log index is written through shared memory, which moves its file times at the system's
    // leisure (and readers write it too): only its identity counts.
    bool examined = examine(files_, path_, true, stamp.files[0]) &&
                    examine(files_, path_ + "-wal", true, stamp.files[1]) &&
                    examine(files_, path_ + "-shm", false, stamp.files[2]);
    if (!examined || !stamp.files[0]) return stamp;
    const FileFacts& database = *stamp.files[0];
    if (!connection_ || database.device != watched_.device || database.inode != watched_.inode) {
        if (!reopen(database)) return stamp;
    }
    sqlite3_reset(dataVersion_.get());
    if (sqlite3_step(dataVersion_.get()) != SQLITE_ROW) {
        dataVersion_.reset();
        connection_.reset();
        return stamp;
    }
    stamp.dataVersion = sqlite3_column_int64(dataVersion_.get(), 0);
    sqlite3_reset(dataVersion_.get());
    stamp.connection = connections_;
    stamp.valid = true;
    return stamp;
}

bool NotificationDatabaseWatch::reopen(const FileFacts& database) {
    dataVersion_.reset();
    connection_ = openSqlite(path_, SQLITE_OPEN_READONLY);
    if (!connection_) return false;
    dataVersion_ = prepareSqlite(connection_.get(), "PRAGMA data_version");
    if (!dataVersion_) {
        connection_.reset();
        return false;
    }
    watched_ = database;
    ++connections_;
    return true;
}

}  // namespace qvt
