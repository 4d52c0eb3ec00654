#include "notifications/NotificationDatabase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "notifications/NotificationText.h"
#include "notifications/SqliteHandles.h"

namespace qvt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCandidateFolders[] = {"db2", "db3", "db4", "db5", "db"};
constexpr int kBusyTimeoutMilliseconds = 200;
constexpr std::size_t kFileTagBytes = 4;

Error copyFailed(const std::string& why) {
    return makeError("copy_failed", why);
}

std::optional<fs::file_time_type> modificationDate(const std::string& path) {
    std::error_code error;
    auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

bool isHidden(const fs::path& path) {
    auto name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

}  // namespace

NotificationDatabase::Layout NotificationDatabase::Layout::underHome(const std::string& home) {
    return Layout{home + kContainerPath, home + kPrivatePath};
}

NotificationDatabase::NotificationDatabase(Ports ports, Layout layout)
    : ports_(std::move(ports)), layout_(std::move(layout)), logger_(ports_.log, "NotificationStore") {}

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
    auto add = [&candidates](std::string path) {
        if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            candidates.push_back(std::move(path));
    };
    const std::string& root = layout_.containerDirectory;
    for (const char* folder : kCandidateFolders) {
        std::string path = root + "/" + folder + "/" + kDatabaseFileName;
        if (ports_.files.fileExists(path)) add(path);
    }
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (isHidden(walk->path())) {
            if (walk->is_directory(error)) walk.disable_recursion_pending();
            continue;
        }
        if (walk->path().filename() == kDatabaseFileName && walk->is_regular_file(error))
            add(fs::path(walk->path()).lexically_normal().string());
    }
    std::vector<std::pair<std::optional<fs::file_time_type>, std::string>> dated;
    for (auto& path : candidates) dated.emplace_back(modificationDate(path), std::move(path));
    // An unreadable date counts as the most distant past; the sort keeps the search order for ties.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (!b.first) return a.first.has_value();
        return a.first && *a.first > *b.first;
    });
    std::vector<std::string> sorted;
    for (auto& entry : dated) sorted.push_back(std::move(entry.second));
    return sorted;
}

void NotificationDatabase::removeCopyFiles() const {
    std::string copy = layout_.privateDirectory + "/" + kCopyFileName;
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy + suffix, ignored);
}

Result<std::string> NotificationDatabase::copyDatabase(const std::string& path) {
    auto fail = [this](const std::string& why) -> Result<std::string> {
        logger_.debug("Notification db copy failed: " + why);
        return copyFailed(why);
    };
    // The port answers the platform's privacy rules (Full Disk Access) before SQLite opens the file.
    if (!ports_.files.isReadableFile(path))
        return fail("The file \"db\" couldn't be opened because you don't have permission to view it.");
    std::error_code error;
    fs::create_directories(layout_.privateDirectory, error);
    fs::permissions(layout_.privateDirectory, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return fail(error.message());
    removeCopyFiles();
    SqliteConnection source = openSqlite(path, SQLITE_OPEN_READONLY);
    if (!source) return fail("cannot open " + path);
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMilliseconds);
    std::string copyPath = layout_.privateDirectory + "/" + kCopyFileName;
    SqliteConnection destination = openSqlite(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!destination) return fail("cannot create " + copyPath);
    sqlite3_backup* backup = sqlite3_backup_init(destination.get(), "main", source.get(), "main");
    if (!backup) return fail(sqlite3_errmsg(destination.get()));
    // One step over every page runs inside one read transaction of the source: a consistent snapshot.
    int stepped = sqlite3_backup_step(backup, -1);
    int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) return fail(sqlite3_errmsg(destination.get()));
    // The copy keeps the source's WAL flag; a plain journal lets the reader open it read-only alone.
    if (sqlite3_exec(destination.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(destination.get()));
    return copyPath;
}

std::string NotificationDatabase::fileTag(const std::string& path) const {
    std::string relative = path;
    if (relative.starts_with(layout_.containerDirectory + "/"))
        relative = relative.substr(layout_.containerDirectory.size() + 1);
    return NotificationText::sha256Prefix(relative, kFileTagBytes);
}

NotificationDatabase::Read NotificationDatabase::readAll(double now) {
    Read all;
    std::set<std::string> seen;
    std::map<std::string, std::vector<NotificationItem>> good;
    for (const std::string& path : databaseURLs()) {
        auto copy = copyDatabase(path);
        Result<Read> read = copy ? readDatabase(*copy, fileTag(path), now) : Result<Read>(copy.error());
        if (read) {
            lastGoodItems_[path] = read->items;
            lastGoodUndated_[path] = read->undatedIds;
        } else {
            all.isComplete = false;
        }
        const auto& items = lastGoodItems_[path];
        const auto& undated = lastGoodUndated_[path];
        for (const auto& item : items) {
            if (!seen.insert(item.id).second) continue;
            all.items.push_back(item);
            originById_[item.id] = path;
            if (undated.contains(item.id)) all.undatedIds.insert(item.id);
        }
        good[path];
    }
    // Files that are gone take their remembered reads with them.
    std::erase_if(lastGoodItems_, [&good](const auto& entry) { return !good.contains(entry.first); });
    std::erase_if(lastGoodUndated_, [&good](const auto& entry) { return !good.contains(entry.first); });
    std::erase_if(originById_, [&seen](const auto& entry) { return !seen.contains(entry.first); });
    return all;
}

void NotificationDatabase::writePresented(const std::vector<std::string>& ids, bool presented) {
    auto files = databaseURLs();
    std::map<std::string, std::vector<std::string>> byFile;
    for (const std::string& id : ids) {
        if (auto origin = originById_.find(id); origin != originById_.end()) {
            byFile[origin->second].push_back(id);
        } else if (NotificationText::parseHex(id)) {
            for (const auto& path : files) byFile[path].push_back(id);
        } else if (auto record = parseRecordId(id); record && record->tag) {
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
    SqliteConnection db = openSqlite(path, SQLITE_OPEN_READWRITE);
    if (!db) return;
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMilliseconds);
    SqliteStatement byRecord = prepareSqlite(db.get(), "UPDATE record SET presented = ? WHERE rec_id = ?");
    if (!byRecord) return;
    SqliteStatement byUuid = prepareSqlite(db.get(), "UPDATE record SET presented = ? WHERE uuid = ?");
    if (!byUuid) return;
    for (const std::string& id : ids) {
        if (auto bytes = NotificationText::parseHex(id)) {
            sqlite3_reset(byUuid.get());
            sqlite3_clear_bindings(byUuid.get());
            sqlite3_bind_int(byUuid.get(), 1, presented ? 1 : 0);
            sqlite3_bind_blob(byUuid.get(), 2, bytes->data(), static_cast<int>(bytes->size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(byUuid.get());
        } else if (auto record = parseRecordId(id)) {
            sqlite3_reset(byRecord.get());
            sqlite3_clear_bindings(byRecord.get());
            sqlite3_bind_int(byRecord.get(), 1, presented ? 1 : 0);
            sqlite3_bind_int64(byRecord.get(), 2, record->number);
            sqlite3_step(byRecord.get());
        }
    }
}

}  // namespace qvt
