/*
 * Creates a SQLite file of notification records and the property-list payloads that such records
 * can carry. Creation opens the file, sets its journal mode and adds the tables; after that,
 * inserting a record first finds or adds its app row, then stores the record under that app's id.
 * The payload builders don't touch the database: they assemble a PlistValue, convert it to a
 * libplist tree and serialize that. A caller who wants such bytes in a row puts them in the
 * record's data before inserting it.
 */
#include "platform/sim/NotificationDatabaseWriter.h"

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>

namespace qvt::sim {

namespace {

// IF NOT EXISTS lets an existing file be reopened with its rows kept. An INTEGER PRIMARY KEY is
// SQLite's rowid, so SQLite assigns the id when none is given.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS app (app_id INTEGER PRIMARY KEY, identifier VARCHAR);"
    "CREATE TABLE IF NOT EXISTS record (rec_id INTEGER PRIMARY KEY, app_id INTEGER, uuid BLOB, data BLOB,"
    " request_date REAL, delivered_date REAL, presented INTEGER);";

Error ioError(sqlite3* db) {
    return makeError("io_error", db ? sqlite3_errmsg(db) : "cannot open the database");
}

// Converts recursively. Setting or appending a child hands it to its parent node, so the caller
// owns just the returned root and frees the whole tree through it.
plist_t toNode(const PlistValue& value, bool uidObjects) {
    if (auto* dict = value.asDictionary()) {
        // With uidObjects, {"CF$UID": 4} becomes a real UID node holding 4. A second entry or a
        // non-integer value makes it an ordinary dictionary again.
        if (uidObjects && dict->size() == 1 && dict->begin()->first == "CF$UID") {
            if (auto uid = dict->begin()->second.asInteger())
                return plist_new_uid(static_cast<std::uint64_t>(*uid));
        }
        plist_t node = plist_new_dict();
        for (const auto& [key, member] : *dict)
            plist_dict_set_item(node, key.c_str(), toNode(member, uidObjects));
        return node;
    }
    if (auto* array = value.asArray()) {
        plist_t node = plist_new_array();
        for (const auto& element : *array) plist_array_append_item(node, toNode(element, uidObjects));
        return node;
    }
    if (auto* text = value.asString()) return plist_new_string(text->c_str());
    if (auto* data = value.asData())
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    // Integers are tried before reals, so a value that answers to both is written as an integer.
    if (auto integer = value.asInteger()) return plist_new_uint(static_cast<std::uint64_t>(*integer));
    if (auto flag = value.asBool()) return plist_new_bool(*flag ? 1 : 0);
    if (auto number = value.asNumber()) return plist_new_real(*number);
    return plist_new_string("");
}

// A reference to the object at this position in the archive's $objects list, in the form toNode
// recognizes.
PlistValue uid(std::int64_t index) {
    return PlistValue::dictionary({{"CF$UID", PlistValue(index)}});
}

}  // namespace

Result<std::unique_ptr<NotificationDatabaseWriter>> NotificationDatabaseWriter::create(
    const std::string& path, Options options) {
    // The error can be dropped because a directory that is still missing makes the open below
    // fail, and that is reported.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle, so it is fetched before closing. SQLite usually
        // supplies a handle even when opening fails, and it must be closed all the same.
        Error error = ioError(db);
        sqlite3_close(db);
        return error;
    }
    // From here the writer owns the handle, so an early return below closes it.
    std::unique_ptr<NotificationDatabaseWriter> writer(new NotificationDatabaseWriter(db, path));
    // Waits up to two seconds for another connection's lock instead of failing at once; set first
    // so that it covers the statements below.
    sqlite3_busy_timeout(db, 2000);
    QVT_TRY(writer->execute("PRAGMA journal_mode=WAL"));
    // Zero turns off automatic checkpoints, so committed rows stay in the -wal file instead of
    // moving to the main file as the log grows.
    if (options.keepWalFrames) QVT_TRY(writer->execute("PRAGMA wal_autocheckpoint=0"));
    QVT_TRY(writer->execute(kSchema));
    return writer;
}

NotificationDatabaseWriter::~NotificationDatabaseWriter() {
    // SQLite refuses to close a connection with unfinalized statements, so each method here
    // finalizes its own before returning. Closing the last connection normally checkpoints the log
    // and removes it, so keep the writer alive while the WAL frames are needed.
    sqlite3_close(db_);
}

Result<void> NotificationDatabaseWriter::execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied first, since the message is SQLite's allocation and has to go back
        // through sqlite3_free.
        std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        return makeError("io_error", text);
    }
    return {};
}

// The table has no unique constraint on identifier; this lookup is what makes a second record of
// the same app reuse its row.
Result<std::int64_t> NotificationDatabaseWriter::appId(const std::string& identifier) {
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db_, "SELECT app_id FROM app WHERE identifier = ?", -1, &find, nullptr);
    sqlite3_bind_text(find, 1, identifier.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::int64_t> found;
    if (sqlite3_step(find) == SQLITE_ROW) found = sqlite3_column_int64(find, 0);
    sqlite3_finalize(find);
    if (found) return *found;
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO app (identifier) VALUES (?)", -1, &add, nullptr);
    sqlite3_bind_text(add, 1, identifier.c_str(), -1, SQLITE_TRANSIENT);
    int result = sqlite3_step(add);
    sqlite3_finalize(add);
    if (result != SQLITE_DONE) return ioError(db_);
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

Result<std::int64_t> NotificationDatabaseWriter::insert(const NotificationFixtureRecord& record) {
    std::optional<std::int64_t> app;
    if (record.appIdentifier) {
        auto id = appId(*record.appIdentifier);
        if (!id) return id.error();
        app = *id;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        db_,
        "INSERT INTO record (rec_id, app_id, uuid, data, request_date, delivered_date, presented)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        -1, &statement, nullptr);
    // Parameters left unbound are stored as NULL. For rec_id that means SQLite picks the id,
    // normally the largest plus one: after a record with id 42, the next without an id gets 43. An
    // id already in use fails the insert.
    if (record.recId) sqlite3_bind_int64(statement, 1, *record.recId);
    if (app) sqlite3_bind_int64(statement, 2, *app);
    if (record.uuid)
        sqlite3_bind_blob(statement, 3, record.uuid->data(), static_cast<int>(record.uuid->size()),
                          SQLITE_TRANSIENT);
    if (record.data)
        sqlite3_bind_blob(statement, 4, record.data->data(), static_cast<int>(record.data->size()),
                          SQLITE_TRANSIENT);
    sqlite3_bind_double(statement, 5, record.requestDate);
    sqlite3_bind_double(statement, 6, record.deliveredDate);
    sqlite3_bind_int(statement, 7, record.presented);
    int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) return ioError(db_);
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

// Empty when no record has this id, which keeps a missing row apart from one whose presented is 0.
std::optional<int> NotificationDatabaseWriter::presented(std::int64_t recId) const {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "SELECT presented FROM record WHERE rec_id = ?", -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, recId);
    std::optional<int> value;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

std::string NotificationDatabaseWriter::encode(const PlistValue& value, bool binary, bool uidObjects) {
    plist_t node = toNode(value, uidObjects);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(node, &bytes, &length);
    else
        plist_to_xml(node, &bytes, &length);
    // The explicit length keeps the zero bytes of binary output. The copy comes before the free
    // because libplist allocates the buffer and leaves it to the caller.
    std::string encoded(bytes ? bytes : "", length);
    std::free(bytes);
    plist_free(node);
    return encoded;
}

std::string NotificationDatabaseWriter::requestPayload(const RequestFields& fields) {
    // An unset field leaves its key out altogether, while "req" is present even if it ends up
    // empty.
    PlistValue::Dictionary req;
    if (fields.title) req["titl"] = *fields.title;
    if (fields.subtitle) req["subt"] = *fields.subtitle;
    if (fields.body) req["body"] = *fields.body;
    PlistValue::Dictionary root{{"req", PlistValue(std::move(req))}};
    if (fields.app) root["app"] = *fields.app;
    if (fields.date) root["date"] = *fields.date;
    return encode(PlistValue(std::move(root)), true, true);
}

std::string NotificationDatabaseWriter::keyedArchivePayload(const std::string& title, const std::string& body,
                                                            PayloadForm form) {
    // Order matters, as the uid numbers are positions in this list. $top's root points to 1, the
    // content, whose title is at 2, body at 3 and class description at 4. An entry inserted in the
    // middle shifts the later ones, and their uids must follow.
    PlistValue::Array objects{
        PlistValue("$null"),
        PlistValue::dictionary({{"$class", uid(4)}, {"title", uid(2)}, {"body", uid(3)}}),
        PlistValue(title),
        PlistValue(body),
        PlistValue::dictionary(
            {{"$classname", "UNNotificationContent"},
             {"$classes", PlistValue::array({PlistValue("UNNotificationContent"), PlistValue("NSObject")})}}),
    };
    PlistValue archive = PlistValue::dictionary({{"$archiver", "NSKeyedArchiver"},
                                                 {"$version", PlistValue(std::int64_t{100000})},
                                                 {"$top", PlistValue::dictionary({{"root", uid(1)}})},
                                                 {"$objects", PlistValue(std::move(objects))}});
    // The two flags go together: binary output gets real UID nodes, XML keeps the CF$UID
    // dictionaries.
    bool xml = form == PayloadForm::keyedArchiveXML;
    return encode(archive, !xml, !xml);
}

std::string NotificationDatabaseWriter::payload(PayloadForm form, const std::optional<std::string>& app,
                                                const std::string& title, const std::string& body) {
    // Each form other than request becomes a keyed archive, which has no place for the app, so app
    // is ignored there.
    if (form == PayloadForm::request) return requestPayload({.app = app, .title = title, .body = body});
    return keyedArchivePayload(title, body, form);
}

}  // namespace qvt::sim
