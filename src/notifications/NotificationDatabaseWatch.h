// NotificationDatabaseWatch: tells whether anything was committed to a database file since an
// earlier look, so that a poll can leave out the copy and the read of a database that has not
// changed.
//
//   NotificationDatabaseWatch watch(files, path);
//   auto before = watch.stamp();          // taken before the copy is made
//   ... copy and read ...
//   if (watch.stamp() == before) { /* the copy still holds */ }
//
// A stamp joins the file system's facts about the database, its "-wal" and its "-shm" (identity,
// size, modification time; not the status change time, which SQLite moves itself when it opens a
// log as root) with SQLite's data version as seen by a read-only connection the watch keeps
// open: the version moves with every transaction any other connection commits, including those
// that rewrite the log without changing its size. A file replaced under its name changes identity
// and gets a new connection, whose stamps never equal the old one's. A file that cannot be
// examined gives a stamp equal to no other, so doubt always leads to a read.
//
// Files are only examined by name (FileSystem::fileFacts), never opened beside SQLite: closing a
// second descriptor of a file would drop the locks SQLite holds on it in this process.
// Thread affinity: one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "notifications/SqliteHandles.h"
#include "platform/FileSystem.h"

namespace qvt {

class NotificationDatabaseWatch {
public:
    struct Stamp {
        // The database, its "-wal" and its "-shm" (without size and time); nothing where no file is.
        std::array<std::optional<FileFacts>, 3> files;
        std::uint64_t connection = 0;
        std::int64_t dataVersion = 0;
        bool valid = false;

        bool operator==(const Stamp& other) const {
            return valid && other.valid && files == other.files && connection == other.connection &&
                   dataVersion == other.dataVersion;
        }
    };

    NotificationDatabaseWatch(const FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

    Stamp stamp();

private:
    bool reopen(const FileFacts& database);

    const FileSystem& files_;
    std::string path_;
    SqliteConnection connection_;
    SqliteStatement dataVersion_;
    FileFacts watched_;
    std::uint64_t connections_ = 0;
};

}  // namespace qvt
