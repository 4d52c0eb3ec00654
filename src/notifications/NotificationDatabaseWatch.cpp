#include "notifications/NotificationDatabaseWatch.h"

#include <sys/stat.h>

#include <cerrno>

namespace qvt {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

#ifdef __APPLE__
const timespec& modificationTime(const struct stat& info) {
    return info.st_mtimespec;
}
#else
const timespec& modificationTime(const struct stat& info) {
    return info.st_mtim;
}
#endif

// False when the file exists but cannot be examined.
bool examine(const std::string& path, bool withTimes, NotificationDatabaseWatch::FileFacts& facts) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
    facts.exists = true;
    facts.device = static_cast<std::uint64_t>(info.st_dev);
    facts.inode = static_cast<std::uint64_t>(info.st_ino);
    if (!withTimes) return true;
    facts.size = static_cast<std::int64_t>(info.st_size);
    facts.modified = nanoseconds(modificationTime(info));
    return true;
}

}  // namespace

NotificationDatabaseWatch::Stamp NotificationDatabaseWatch::stamp() {
    Stamp stamp;
    // The log index is written through shared memory, which moves its file times at the system's
    // leisure (and readers write it too): only its identity counts.
    bool examined = examine(path_, true, stamp.files[0]) && examine(path_ + "-wal", true, stamp.files[1]) &&
                    examine(path_ + "-shm", false, stamp.files[2]);
    if (!examined || !stamp.files[0].exists) return stamp;
    if (!connection_ || stamp.files[0].device != watched_.device || stamp.files[0].inode != watched_.inode) {
        if (!reopen(stamp.files[0])) return stamp;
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
