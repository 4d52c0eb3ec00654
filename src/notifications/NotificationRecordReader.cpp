// The read side of NotificationDatabase: rows of the private copy to list items.
#include <filesystem>

#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationPayload.h"
#include "notifications/NotificationText.h"
#include "notifications/SqliteHandles.h"

namespace qvt {

namespace {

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
    "LEFT JOIN app ON record.app_id = app.app_id\n"
    "ORDER BY record.delivered_date DESC";

NotificationRecord readRow(sqlite3_stmt* statement) {
    NotificationRecord record;
    record.recId = sqlite3_column_int64(statement, 0);
    record.deliveredDate = sqlite3_column_double(statement, 2);
    record.requestDate = sqlite3_column_double(statement, 3);
    record.presented = sqlite3_column_int(statement, 4);
    if (auto* uuid = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 5)))
        record.uuid.emplace(uuid, uuid + sqlite3_column_bytes(statement, 5));
    if (auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 6)))
        record.data.emplace(data, static_cast<std::size_t>(sqlite3_column_bytes(statement, 6)));
    if (auto* identifier = sqlite3_column_text(statement, 7))
        record.appIdentifier = std::string(reinterpret_cast<const char*>(identifier));
    return record;
}

}  // namespace

Result<NotificationDatabase::Read> NotificationDatabase::readDatabase(const std::string& copyPath,
                                                                      const std::string& fileTag,
                                                                      double now) {
    SqliteConnection db = openSqlite(copyPath, SQLITE_OPEN_READONLY);
    if (!db) {
        logger_.debug("Notification db open failed.");
        return makeError("open_failed", "Notification db open failed.");
    }
    SqliteStatement statement = prepareSqlite(db.get(), kSelectRecords);
    if (!statement) {
        logger_.debug("Notification db prepare failed.");
        return makeError("prepare_failed", "Notification db prepare failed.");
    }
    Read read;
    std::set<std::string> seen;
    AppFactsCache cache;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        auto mapped = mapRecord(readRow(statement.get()), fileTag, now, cache);
        if (!seen.insert(mapped.item.id).second) continue;
        if (mapped.isUndated) read.undatedIds.insert(mapped.item.id);
        read.items.push_back(std::move(mapped.item));
    }
    // Rows that stop before the end are a failed read, never a shorter list.
    if (result != SQLITE_DONE) {
        logger_.debug(std::string("Notification db read failed: ") + sqlite3_errmsg(db.get()));
        return makeError("read_failed", sqlite3_errmsg(db.get()));
    }
    return read;
}

NotificationDatabase::MappedRecord NotificationDatabase::mapRecord(const NotificationRecord& record,
                                                                   const std::string& fileTag, double now,
                                                                   AppFactsCache& cache) const {
    MappedRecord mapped;
    NotificationItem& item = mapped.item;
    item.title = "Notification";
    std::optional<std::string> bundleIdentifier = record.appIdentifier;
    std::optional<PlistValue::Dictionary> payload;
    if (record.data) payload = NotificationPayload::decode(ports_.propertyLists, *record.data, logger_);
    const PlistValue* payloadDate = nullptr;
    if (payload) {
        auto text = NotificationPayload::payloadText(*payload);
        if (text.title) item.title = *text.title;
        if (text.body) item.body = *text.body;
        // An empty "app" names no application; the record's own one stays.
        if (auto it = payload->find("app");
            it != payload->end() && it->second.asString() && !it->second.asString()->empty()) {
            bundleIdentifier = *it->second.asString();
        }
        if (auto it = payload->find("date"); it != payload->end()) payloadDate = &it->second;
    }
    const AppFacts& facts = appFacts(bundleIdentifier, cache);
    item.bundleIdentifier = bundleIdentifier;
    item.appName = facts.name;
    item.iconBase64 = facts.icon;
    if (record.uuid && !record.uuid->empty())
        item.id = NotificationText::hex(record.uuid->data(), record.uuid->size());
    else
        item.id = "rec_" + fileTag + "_" + std::to_string(record.recId);
    double seconds = record.deliveredDate > 0 ? record.deliveredDate : record.requestDate;
    auto timestamp = NotificationPayload::recordTimestamp(seconds, payloadDate);
    mapped.isUndated = !timestamp;
    item.timestamp = timestamp.value_or(now);
    item.isRead = record.presented != 0;
    return mapped;
}

const NotificationDatabase::AppFacts& NotificationDatabase::appFacts(
    const std::optional<std::string>& bundleIdentifier, AppFactsCache& cache) const {
    std::string key = bundleIdentifier ? "b:" + *bundleIdentifier : std::string("-");
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    AppFacts facts;
    if (bundleIdentifier) facts.path = ports_.workspace.pathForApplication(*bundleIdentifier);
    facts.name = appDisplayName(bundleIdentifier, facts.path);
    if (facts.path && ports_.iconCache) facts.icon = ports_.iconCache->iconBase64(*facts.path);
    return cache.emplace(key, std::move(facts)).first->second;
}

std::string NotificationDatabase::appDisplayName(const std::optional<std::string>& bundleIdentifier,
                                                 const std::optional<std::string>& appPath) const {
    if (bundleIdentifier) {
        for (const auto& app : ports_.workspace.runningApplications()) {
            if (app.bundleIdentifier == bundleIdentifier) {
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
