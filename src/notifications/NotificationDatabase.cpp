/*
 * Finds Notification Center's database files, remembers the last good read of each in `files_` and
 * merges these into one list. A poll goes from `databaseURLs` to `refresh`, which compares stamps
 * and, when they differ, copies the file into memory and hands the copy to `readCopy`; `readAll`
 * then joins the files' items and adds the application facts. Write-back searches the same
 * remembered items to trace an id to its file, then updates the system's own file instead of a
 * copy.
 */
#include "notifications/NotificationDatabase.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "notifications/NotificationText.h"
#include "notifications/SqliteHandles.h"

namespace qvt {

namespace fs = std::filesystem;

namespace {

// Searched in this order before the walk below the container, so it also decides which file comes
// first when modification times tie.
constexpr const char* kCandidateFolders[] = {"db2", "db3", "db4", "db5", "db"};
constexpr int kBusyTimeoutMilliseconds = 200;
constexpr std::size_t kFileTagBytes = 4;
constexpr const char* kNoPermission =
    "The file \"db\" couldn't be opened because you don't have permission to view it.";

Error copyFailed(const std::string& why) {
    return makeError("copy_failed", why);
}

// Copies the file's database into `destination` through SQLite's backup interface. Errors:
// "copy_failed".
Result<void> backUp(const std::string& path, sqlite3* destination) {
    SqliteConnection source = openSqlite(path, SQLITE_OPEN_READONLY);
    if (!source) return copyFailed("cannot open " + path);
    // A lock held by the writing process is waited for up to 200 ms instead of failing the copy at
    // once.
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMilliseconds);
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source.get(), "main");
    // When the backup cannot start, SQLite leaves the error on the destination connection, so the
    // message is read from there.
    if (!backup) return copyFailed(sqlite3_errmsg(destination));
    // One step over every page runs inside one read transaction of the source: a consistent snapshot.
    int stepped = sqlite3_backup_step(backup, -1);
    // Called even after a failed step, since it frees the backup object. Both results count: a
    // step stopped by a busy lock leaves `finish` returning SQLITE_OK, and only the missing
    // SQLITE_DONE shows that the copy is partial.
    int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) return copyFailed(sqlite3_errmsg(destination));
    return {};
}

// How deep below the container the search looks; links between its folders cannot make it endless.
constexpr int kSearchDepth = 8;

}  // namespace

// The constants begin with a slash, so `home` comes without a trailing one.
NotificationDatabase::Layout NotificationDatabase::Layout::underHome(const std::string& home) {
    return Layout{home + kContainerPath, home + kPrivatePath};
}

// `ports` is moved from before the logger is built, so the logger takes its sink from `ports_`;
// this relies on `ports_` being declared before `logger_`.
NotificationDatabase::NotificationDatabase(Ports ports, Layout layout)
    : ports_(std::move(ports)), layout_(std::move(layout)), logger_(ports_.log, "NotificationStore") {}

// While one cached path still exists, vanished ones are dropped and the rest keep the order of the
// last search, without a new walk of the folders. A new search, with fresh dates, runs once none
// is left, which includes the first call.
std::vector<std::string> NotificationDatabase::databaseURLs() {
    bool anyExists = std::any_of(cachedDatabaseURLs_.begin(), cachedDatabaseURLs_.end(),
                                 [this](const std::string& path) { return ports_.files.fileExists(path); });
    if (anyExists) {
        std::erase_if(cachedDatabaseURLs_,
                      [this](const std::string& path) { return !ports_.files.fileExists(path); });
        return cachedDatabaseURLs_;
    }
    cachedDatabaseURLs_ = searchDatabaseFiles();
    return cachedDatabaseURLs_;
}

std::vector<std::string> NotificationDatabase::searchDatabaseFiles() const {
    std::vector<std::string> candidates;
    // The walk meets the files of the fixed folders again; the check keeps each path once, at its
    // earliest position.
    auto add = [&candidates](std::string path) {
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            candidates.push_back(std::move(path));
    };
    const std::string& root = layout_.containerDirectory;
    for (const char* folder : kCandidateFolders) {
        std::string path = root + "/" + folder + "/" + kDatabaseFileName;
        if (ports_.files.fileExists(path)) add(path);
    }
    addDatabaseFilesBelow(root, kSearchDepth, add);
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> dated;
    // `std::move` is only a cast here: the path is read for its date before `emplace_back` moves
    // the string.
    for (auto& path : candidates) dated.emplace_back(ports_.files.modificationTime(path), std::move(path));
    // An unreadable date counts as the most distant past; the sort keeps the search order for ties.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        // Times 5, none, 9 come out as 9, 5, none. Two undated files compare false both ways,
        // which the sort needs to treat them as a tie.
        if (!b.first) return a.first.has_value();
        return a.first && *a.first > *b.first;
    });
    std::vector<std::string> sorted;
    for (auto& entry : dated) sorted.push_back(std::move(entry.second));
    return sorted;
}

void NotificationDatabase::addDatabaseFilesBelow(const std::string& folder, int depth,
                                                 const std::function<void(std::string)>& add) const {
    auto entries = ports_.files.contentsOfDirectory(folder, HiddenFiles::skip);
    // A folder that cannot be listed adds nothing, and the search goes on elsewhere.
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (entry.isDirectory) {
            // Files are still collected at depth 0, but no further folder is entered. Starting
            // from 8, a file may lie eight folders below the container.
            if (depth > 0) addDatabaseFilesBelow(entry.path, depth - 1, add);
        } else if (fs::path(entry.path).filename() == kDatabaseFileName) {
            // Normalized so that the same file is spelled alike when `add` compares paths.
            add(fs::path(entry.path).lexically_normal().string());
        }
    }
}

// The side files go along with the copy: SQLite would take a leftover journal or log of that name
// as belonging to the new database.
void NotificationDatabase::removeCopyFiles() const {
    std::string copy = layout_.privateDirectory + "/" + kCopyFileName;
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy + suffix, ignored);
}

bool NotificationDatabase::preparePrivateDirectory(std::string& why) const {
    std::error_code error;
    fs::create_directories(layout_.privateDirectory, error);
    // `replace` also narrows a folder that already existed with wider permissions to its owner.
    fs::permissions(layout_.privateDirectory, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) why = error.message();
    return !error;
}

Result<std::string> NotificationDatabase::copyDatabase(const std::string& path) {
    auto fail = [this](const std::string& why) -> Result<std::string> {
        logger_.debug("Notification db copy failed: " + why);
        return copyFailed(why);
    };
    // The port answers the platform's privacy rules (Full Disk Access) before SQLite opens the file.
    if (!ports_.files.isReadableFile(path)) return fail(kNoPermission);
    std::string why;
    if (!preparePrivateDirectory(why)) return fail(why);
    // Must come before the open below, so the backup starts from a new file.
    removeCopyFiles();
    std::string copyPath = layout_.privateDirectory + "/" + kCopyFileName;
    SqliteConnection destination = openSqlite(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!destination) return fail("cannot create " + copyPath);
    if (auto copied = backUp(path, destination.get()); !copied) return fail(copied.error().message);
    // The copy keeps the source's WAL flag; a plain journal lets the reader open it read-only alone.
    if (sqlite3_exec(destination.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(destination.get()));
    return copyPath;
}

Result<SqliteConnection> NotificationDatabase::copyToMemory(const std::string& path) {
    auto fail = [this](const std::string& why) -> Result<SqliteConnection> {
        logger_.debug("Notification db copy failed: " + why);
        return copyFailed(why);
    };
    if (!ports_.files.isReadableFile(path)) return fail(kNoPermission);
    // The copy never touches the disk; copies an earlier version left in the private folder go.
    if (!privateDirectoryReady_) {
        std::string why;
        if (!preparePrivateDirectory(why)) return fail(why);
        removeCopyFiles();
        // Set last, so a folder that could not be prepared is tried again on the next copy, while
        // later copies skip this step.
        privateDirectoryReady_ = true;
    }
    // The database lives as long as this connection, so the connection itself is returned and
    // closing it frees the copy. The negative cache size below counts KiB, which makes 64 MiB.
    SqliteConnection destination = openSqlite(":memory:", SQLITE_OPEN_READWRITE);
    if (!destination) return fail("cannot open a database in memory");
    // The reader's sort holds every row; room enough keeps it in memory instead of a temporary file.
    if (sqlite3_exec(destination.get(), "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(destination.get()));
    if (auto copied = backUp(path, destination.get()); !copied) return fail(copied.error().message);
    return destination;
}

// Hashes the path relative to the container, so ".../group.com.apple.usernoted/db2/db" is tagged
// by "db2/db" whatever the home folder; a path outside is hashed whole. Record ids carry this tag,
// so another derivation would stop `writePresented` from matching ids already handed out.
std::string NotificationDatabase::fileTag(const std::string& path) const {
    std::string relative = path;
    if (relative.starts_with(layout_.containerDirectory + "/"))
        relative = relative.substr(layout_.containerDirectory.size() + 1);
    return NotificationText::sha256Prefix(relative, kFileTagBytes);
}

bool NotificationDatabase::refresh(const std::string& path, FileState& state, double now) {
    // Privacy is asked before the watch looks: access taken away is a failed read, not an idle
    // file, and the watch lets go of the file until access is given back.
    if (!ports_.files.isReadableFile(path)) {
        logger_.debug(std::string("Notification db copy failed: ") + kNoPermission);
        state.watch.reset();
        state.stamp.reset();
        return false;
    }
    if (!state.watch) state.watch = std::make_unique<NotificationDatabaseWatch>(ports_.files, path);
    // Taken before the copy, so a commit during the copy makes the next stamp differ.
    auto stamp = state.watch->stamp();
    if (state.stamp && *state.stamp == stamp) return true;
    auto copy = copyToMemory(path);
    // A failure here or in the read leaves items and stamp as they were, still belonging together.
    // If A was the last good stamp and the copy under B fails, A stays, and the next look finds a
    // difference and tries again.
    if (!copy) return false;
    auto read = readCopy(copy->get(), fileTag(path), now, state.payloads);
    if (!read) return false;
    state.items = std::move(read->items);
    state.undatedIds = std::move(read->undatedIds);
    // Stored only after the items are in place. An invalid stamp equals nothing, so a file that
    // cannot be examined is read on each poll.
    state.stamp = stamp;
    return true;
}

NotificationDatabase::Read NotificationDatabase::readAll(double now) {
    Read all;
    auto paths = databaseURLs();
    // Holds views into the ids kept in `files_`, not into `all.items`, whose strings may move as
    // it grows. They stay valid because each file is refreshed before its own items are walked and
    // map entries do not move.
    std::unordered_set<std::string_view> seen;
    AppFactsCache facts;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const std::string& path = paths[index];
        FileState& state = files_[path];
        // A failed file still contributes its remembered items below; only the flag tells the
        // caller.
        if (!refresh(path, state, now)) all.isComplete = false;
        // True until some file has given an item, so empty newer files do not count. With
        // `isLast`, a single file needs no id lookups at all.
        bool isFirst = all.items.empty();
        bool isLast = index + 1 == paths.size();
        all.items.reserve(all.items.size() + state.items.size());
        for (const auto& item : state.items) {
            // Ids are unique within one file; only a later file's can repeat an earlier one's.
            if (!isFirst && seen.contains(item.id)) continue;
            if (!isLast) seen.insert(item.id);
            NotificationItem& added = all.items.emplace_back(item);
            const AppFacts& app = appFacts(added.bundleIdentifier, facts);
            added.appName = app.name;
            added.iconBase64 = app.icon;
            if (!state.undatedIds.empty() && state.undatedIds.contains(item.id)) {
                // The remembered item may come from an earlier poll, so its timestamp is moved to
                // this read's time.
                added.timestamp = now;
                all.undatedIds.insert(item.id);
            }
        }
    }
    // Files that are gone take their remembered reads with them.
    std::erase_if(files_, [&paths](const auto& entry) {
        return std::find(paths.begin(), paths.end(), entry.first) == paths.end();
    });
    return all;
}

void NotificationDatabase::writePresented(const std::vector<std::string>& ids, bool presented) {
    auto files = databaseURLs();
    // The file each id was last read from: the first, newest, that holds it.
    std::unordered_map<std::string_view, const std::string*> originById;
    for (const auto& path : files) {
        // `try_emplace` keeps the first entry: an id held by both the newest and an older file is
        // written to the newest, the one whose item `readAll` shows. The keys and pointers refer
        // to `files_` and `files`, which must not change until the ids are sorted out.
        if (auto state = files_.find(path); state != files_.end())
            for (const auto& item : state->second.items) originById.try_emplace(item.id, &path);
    }
    std::map<std::string, std::vector<std::string>> byFile;
    for (const std::string& id : ids) {
        if (auto origin = originById.find(id); origin != originById.end()) {
            byFile[*origin->second].push_back(id);
        } else if (NotificationText::parseHex(id)) {
            // A uuid names no file, so all are tried; the update changes nothing where no row
            // matches.
            for (const auto& path : files) byFile[path].push_back(id);
        } else if (auto record = parseRecordId(id); record && record->tag) {
            // An unseen "rec_3f2a91c0_12" goes to the file with that tag. Without a tag, as in
            // "rec_12", the id is dropped, since row 12 may be a different notification in each
            // file.
            for (const auto& path : files)
                if (fileTag(path) == *record->tag) byFile[path].push_back(id);
        }
    }
    for (const auto& path : files)
        if (auto it = byFile.find(path); it != byFile.end()) writePresented(it->second, presented, path);
}

void NotificationDatabase::writePresented(const std::vector<std::string>& ids, bool presented,
                                          const std::string& path) {
    if (ids.empty()) return;
    // Opened without SQLITE_OPEN_CREATE, so a file that has vanished is not recreated empty.
    SqliteConnection db = openSqlite(path, SQLITE_OPEN_READWRITE);
    if (!db) return;
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMilliseconds);
    // Both statements are prepared before the first update, so a table lacking either column is
    // left untouched. Declared after `db`, they are finalized before the connection closes.
    SqliteStatement byRecord = prepareSqlite(db.get(), "UPDATE record SET presented = ? WHERE rec_id = ?");
    if (!byRecord) return;
    SqliteStatement byUuid = prepareSqlite(db.get(), "UPDATE record SET presented = ? WHERE uuid = ?");
    if (!byUuid) return;
    for (const std::string& id : ids) {
        if (auto bytes = NotificationText::parseHex(id)) {
            // A stepped statement must be reset before it takes new values for the next id.
            sqlite3_reset(byUuid.get());
            sqlite3_clear_bindings(byUuid.get());
            sqlite3_bind_int(byUuid.get(), 1, presented ? 1 : 0);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement does not depend on
            // `bytes`, which ends with this branch.
            sqlite3_bind_blob(byUuid.get(), 2, bytes->data(), static_cast<int>(bytes->size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(byUuid.get());
        } else if (auto record = parseRecordId(id)) {
            sqlite3_reset(byRecord.get());
            sqlite3_clear_bindings(byRecord.get());
            sqlite3_bind_int(byRecord.get(), 1, presented ? 1 : 0);
            // Only the number selects the row; a tag in the id is not compared with `path`, so
            // choosing the right file is up to the caller.
            sqlite3_bind_int64(byRecord.get(), 2, record->number);
            sqlite3_step(byRecord.get());
        }
    }
}

}  // namespace qvt
