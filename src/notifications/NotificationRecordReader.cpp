// The read side of NotificationDatabase: rows of the private copy to list items.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <unordered_set>

#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationPayload.h"
#include "notifications/NotificationText.h"
#include "notifications/SqliteHandles.h"

namespace qvt {

namespace {

// readCopy fetches these columns by position, so a change in their order must be repeated there.
// The left join keeps records that have no app row; their identifier is then NULL.
constexpr const char* kSelectRecords =
    "SELECT record.rec_id,\n"
    "       record.app_id,\n"
    "       record.delivered_date,\n"
    "       record.request_date,\n"
    "       record.presented,\n"
    "       record.uuid,\n"
    "       record.data,\n"
    "       app.identifier\n"
    "FROM record\n"
    "LEFT JOIN app ON record.app_id = app.app_id";

// The view borrows SQLite's own memory and ends with the next step of the statement, so whatever
// outlives the row must be copied. NULL and a zero-length blob both come back with a null data
// pointer.
std::string_view blobAt(sqlite3_stmt* statement, int column) {
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    if (!bytes) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// A delivered_date as SQLite orders values: NULL, then numbers, then text, then blobs.
struct DeliveredKey {
    // 0 is NULL, 1 a number, 2 text and 3 a blob; integers and floats share a class so that they
    // compare by value.
    int storageClass = 0;
    double number = 0;
    std::string bytes;

    static DeliveredKey at(sqlite3_stmt* statement, int column) {
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL: return {};
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: return {1, sqlite3_column_double(statement, column), {}};
            case SQLITE_TEXT: return {2, 0, std::string(blobAt(statement, column))};
            default: return {3, 0, std::string(blobAt(statement, column))};
        }
    }
    // The storage class decides before the content, so a text date ranks as newer than any number
    // and NULL comes last. Equal keys give false both ways, which leaves their order to the stable
    // sort.
    bool isNewerThan(const DeliveredKey& other) const {
        if (storageClass != other.storageClass) return storageClass > other.storageClass;
        if (storageClass == 1) return number > other.number;
        return bytes > other.bytes;
    }
};

// The rows newest delivered first; rows of one date keep the order they were read in. Sorting
// here rather than in the query keeps SQLite from carrying every payload through its sorter.
std::vector<std::size_t> newestDeliveredFirst(const std::vector<DeliveredKey>& keys) {
    // Positions are sorted instead of rows, so the caller can apply one permutation to both the
    // items and their flags.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a].isNewerThan(keys[b]); });
    return order;
}

// Drops the later items of ids seen before, keeping the flags in step.
void keepFirstOfEachId(std::vector<NotificationItem>& items, std::vector<bool>& undated) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!seen.insert(items[i].id).second) continue;
        // Until something has been dropped the item is already in its place, and the check avoids
        // moving it onto itself.
        if (kept != i) {
            items[kept] = std::move(items[i]);
            undated[kept] = undated[i];
        }
        ++kept;
    }
    items.resize(kept);
    undated.resize(kept);
}

}  // namespace

// Reads the copy with an empty payload cache, so nothing decoded earlier is reused, and then fills
// in application names and icons. Those lookups share one cache, so many items of one application
// cost a single lookup.
Result<NotificationDatabase::Read> NotificationDatabase::readDatabase(const std::string& copyPath,
                                                                      const std::string& fileTag,
                                                                      double now) {
    SqliteConnection db = openSqlite(copyPath, SQLITE_OPEN_READONLY);
    if (!db) {
        logger_.debug("Notification db open failed.");
        return makeError("open_failed", "Notification db open failed.");
    }
    PayloadCache payloads;
    auto read = readCopy(db.get(), fileTag, now, payloads);
    if (!read) return read;
    AppFactsCache cache;
    for (auto& item : read->items) {
        const AppFacts& facts = appFacts(item.bundleIdentifier, cache);
        item.appName = facts.name;
        item.iconBase64 = facts.icon;
    }
    return read;
}

// Works in two stages: each row becomes an item, a flag and a sort key at the same index of three
// vectors, and only then are items and flags reordered. Cached payloads move from the caller's
// cache to a second one as their records turn up, so what remains in the old one belongs to
// records that vanished or changed.
Result<NotificationDatabase::Read> NotificationDatabase::readCopy(sqlite3* db, const std::string& fileTag,
                                                                  double now, PayloadCache& cache) const {
    SqliteStatement statement = prepareSqlite(db, kSelectRecords);
    if (!statement) {
        logger_.debug("Notification db prepare failed.");
        return makeError("prepare_failed", "Notification db prepare failed.");
    }
    std::vector<NotificationItem> items;
    std::vector<bool> undated;
    std::vector<DeliveredKey> delivered;
    items.reserve(cache.size());
    undated.reserve(cache.size());
    delivered.reserve(cache.size());
    PayloadCache used;
    used.reserve(cache.size());
    sqlite3_stmt* row = statement.get();
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(row)) == SQLITE_ROW) {
        // The storage class is read before any conversion of the value can blur it.
        delivered.push_back(DeliveredKey::at(row, 2));
        // The text and blob members are views into the current row, and itemFrom copies what it
        // keeps before the next step. A NULL date reads as 0, which later counts as missing, and a
        // NULL presented reads as unread.
        RowView view{.recId = sqlite3_column_int64(row, 0),
                     .deliveredDate = sqlite3_column_double(row, 2),
                     .requestDate = sqlite3_column_double(row, 3),
                     .presented = sqlite3_column_int(row, 4),
                     .uuid = blobAt(row, 5)};
        if (auto* identifier = sqlite3_column_text(row, 7))
            view.appIdentifier = std::string_view(reinterpret_cast<const char*>(identifier));
        const DecodedPayload* payload = nullptr;
        if (std::string_view bytes = blobAt(row, 6); bytes.data()) {
            // A payload is decoded again only when its bytes differ from the ones decoded before.
            auto known = cache.find(view.recId);
            if (known != cache.end() && known->second.bytes == bytes) {
                // Moving the map node across keeps the decoded payload without copying it.
                payload = &used.insert(cache.extract(known)).position->second.decoded;
            } else {
                // If the join yields a record twice, its entry has already left the old cache, so
                // the payload is decoded again and replaces the one stored.
                CachedPayload fresh{std::string(bytes), decodePayload(bytes)};
                payload = &used.insert_or_assign(view.recId, std::move(fresh)).first->second.decoded;
            }
        }
        auto mapped = itemFrom(view, payload, fileTag, now);
        items.push_back(std::move(mapped.item));
        undated.push_back(mapped.isUndated);
    }
    // Rows that stop before the end are a failed read, never a shorter list.
    if (result != SQLITE_DONE) {
        logger_.debug(std::string("Notification db read failed: ") + sqlite3_errmsg(db));
        // Puts back the payloads moved out so far, so the next attempt need not decode them again.
        // Merging does not overwrite: an outdated entry under the same id stays, and the byte
        // comparison rejects it next time.
        cache.merge(used);
        return makeError("read_failed", sqlite3_errmsg(db));
    }
    // What is cached stays bounded by the records present.
    cache = std::move(used);
    Read read;
    read.items.reserve(items.size());
    std::vector<bool> sortedUndated;
    sortedUndated.reserve(items.size());
    // Each index occurs exactly once in the order, so no item is moved from twice.
    for (std::size_t index : newestDeliveredFirst(delivered)) {
        read.items.push_back(std::move(items[index]));
        sortedUndated.push_back(undated[index]);
    }
    undated = std::move(sortedUndated);
    // This has to follow the sort; before it, which duplicate comes first would depend on the read
    // order instead of the date.
    keepFirstOfEachId(read.items, undated);
    for (std::size_t i = 0; i < read.items.size(); ++i)
        if (undated[i]) read.undatedIds.insert(read.items[i].id);
    return read;
}

// A payload that cannot be read gives an empty result rather than an error. The record still
// becomes an item, and readCopy caches the empty result like any other.
NotificationDatabase::DecodedPayload NotificationDatabase::decodePayload(std::string_view bytes) const {
    DecodedPayload decoded;
    auto fields = NotificationPayload::read(ports_.propertyLists, bytes, logger_);
    if (!fields) return decoded;
    decoded.title = std::move(fields->text.title);
    decoded.body = std::move(fields->text.body);
    // An empty "app" names no application; the record's own one stays.
    decoded.app = std::move(fields->app);
    decoded.date = std::move(fields->date);
    return decoded;
}

// Takes a single record through the same mapping as a database row. The view only borrows from the
// record, which therefore has to stay unchanged until the item is built.
NotificationDatabase::MappedRecord NotificationDatabase::mapRecord(const NotificationRecord& record,
                                                                   const std::string& fileTag, double now,
                                                                   AppFactsCache& cache) const {
    RowView view{.recId = record.recId,
                 .deliveredDate = record.deliveredDate,
                 .requestDate = record.requestDate,
                 .presented = record.presented};
    if (record.uuid)
        view.uuid = std::string_view(reinterpret_cast<const char*>(record.uuid->data()), record.uuid->size());
    if (record.appIdentifier) view.appIdentifier = *record.appIdentifier;
    std::optional<DecodedPayload> payload;
    if (record.data) payload = decodePayload(*record.data);
    auto mapped = itemFrom(view, payload ? &*payload : nullptr, fileTag, now);
    const AppFacts& facts = appFacts(mapped.item.bundleIdentifier, cache);
    mapped.item.appName = facts.name;
    mapped.item.iconBase64 = facts.icon;
    return mapped;
}

// The item without its application's name and icon.
NotificationDatabase::MappedRecord NotificationDatabase::itemFrom(const RowView& row,
                                                                  const DecodedPayload* payload,
                                                                  const std::string& fileTag,
                                                                  double now) const {
    MappedRecord mapped;
    NotificationItem& item = mapped.item;
    item.title = payload && payload->title ? *payload->title : std::string("Notification");
    if (payload && payload->body) item.body = *payload->body;
    // The application named in the payload takes precedence over the one joined to the record.
    if (payload && payload->app)
        item.bundleIdentifier = payload->app;
    else if (row.appIdentifier)
        item.bundleIdentifier = std::string(*row.appIdentifier);
    // Without a uuid the id is built from the file tag and the row number, for example "rec_ab_12"
    // for tag "ab" and record 12. parseRecordId takes this form apart again, so the two must
    // change together.
    if (!row.uuid.empty())
        item.id =
            NotificationText::hex(reinterpret_cast<const std::uint8_t*>(row.uuid.data()), row.uuid.size());
    else
        item.id = "rec_" + fileTag + "_" + std::to_string(row.recId);
    // Dates are tried in the order delivered, requested, payload. A delivered date of 0 with a
    // request date of 7.3e8 uses the latter, and the payload's date counts only when the chosen
    // one is not a positive finite number.
    double seconds = row.deliveredDate > 0 ? row.deliveredDate : row.requestDate;
    const PlistValue* payloadDate = payload && payload->date ? &*payload->date : nullptr;
    auto timestamp = NotificationPayload::recordTimestamp(seconds, payloadDate);
    // With no date at all the item gets the current time, which would differ at each read. The
    // flag tells the caller that this timestamp is only provisional.
    mapped.isUndated = !timestamp;
    item.timestamp = timestamp.value_or(now);
    item.isRead = row.presented != 0;
    return mapped;
}

const NotificationDatabase::AppFacts& NotificationDatabase::appFacts(
    const std::optional<std::string>& bundleIdentifier, AppFactsCache& cache) const {
    // Failed lookups are cached too, and items without an identifier share the entry for nullopt.
    // The returned reference points into the cache, so it must not outlive that entry.
    if (auto it = cache.find(bundleIdentifier); it != cache.end()) return it->second;
    AppFacts facts;
    if (bundleIdentifier) facts.path = ports_.workspace.pathForApplication(*bundleIdentifier);
    facts.name = appDisplayName(bundleIdentifier, facts.path);
    if (facts.path && ports_.iconCache) facts.icon = ports_.iconCache->iconBase64(*facts.path);
    return cache.emplace(bundleIdentifier, std::move(facts)).first->second;
}

// Prefers the running application's localized name, then the bundle's display name, its plain name
// and the file name without extension, so "/Applications/Mail.app" gives "Mail". If no bundle can
// be opened, the identifier itself is shown.
std::string NotificationDatabase::appDisplayName(const std::optional<std::string>& bundleIdentifier,
                                                 const std::optional<std::string>& appPath) const {
    if (bundleIdentifier) {
        for (const auto& app : ports_.workspace.runningApplications()) {
            if (app.bundleIdentifier == bundleIdentifier) {
                // An empty name ends the search through running applications and leaves the choice
                // to the bundle.
                if (!app.localizedName.empty()) return app.localizedName;
                break;
            }
        }
    }
    if (appPath) {
        if (auto bundle = ports_.bundles.bundleAt(*appPath)) {
            if (auto name = bundle->infoString("CFBundleDisplayName")) return *name;
            if (auto name = bundle->infoString("CFBundleName")) return *name;
            return std::filesystem::path(*appPath).stem().string();
        }
    }
    return bundleIdentifier.value_or("Unknown App");
}

// "rec_ab_12" gives tag "ab" and number 12, while "rec__12" has an empty tag and gives nothing.
// The split is at the first underscore after the prefix, so a tag must not contain one. An id
// without that form is parsed whole, and the result then carries no tag.
std::optional<NotificationDatabase::RecordId> NotificationDatabase::parseRecordId(std::string_view id) {
    if (id.starts_with("rec_")) {
        std::string_view rest = id.substr(4);
        if (auto separator = rest.find('_'); separator != std::string_view::npos) {
            std::string_view tag = rest.substr(0, separator);
            auto number = NotificationText::parseRecordNumber(rest.substr(separator + 1));
            if (!number || tag.empty()) return std::nullopt;
            return RecordId{std::string(tag), *number};
        }
    }
    auto number = NotificationText::parseRecordNumber(id);
    if (!number) return std::nullopt;
    return RecordId{std::nullopt, *number};
}

}  // namespace qvt
