// Owning handles for SQLite connections and statements, closed and finalized on every path.
// Thread affinity: that of the connection (one thread at a time).
#pragma once

#include <sqlite3.h>

#include <memory>

namespace qvt {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// Opens a file with the flags; an empty handle when that fails (the half-open handle is closed).
inline SqliteConnection openSqlite(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqliteConnection connection(raw);
    if (result != SQLITE_OK) connection.reset();
    return connection;
}

inline SqliteStatement prepareSqlite(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return SqliteStatement(raw);
}

}  // namespace qvt
