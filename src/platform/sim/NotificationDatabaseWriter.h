// NotificationDatabaseWriter: builds Notification Center databases, for the simulated Mac and for
// tests: the "app" and "record" tables, records with their property-list payloads, WAL mode.
//
//   auto db = NotificationDatabaseWriter::create(path);
//   auto payload = NotificationDatabaseWriter::requestPayload({.app = "com.apple.mail", .title = "Alice"});
//   db->insert({.appIdentifier = "com.apple.mail", .uuid = bytes, .data = payload, .deliveredDate = 7.3e8});
//
// The connection stays open while the writer lives; with `keepWalFrames` it never checkpoints, so
// the rows stay in the "-wal" file beside the database as they do while Notification Center runs.
// Thread affinity: one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt::sim {

struct NotificationFixtureRecord {
    std::optional<std::int64_t> recId;  // the next free one when absent
    std::optional<std::string> appIdentifier;
    std::optional<std::vector<std::uint8_t>> uuid;  // stored as a blob
    std::optional<std::string> data;                // the payload bytes
    double deliveredDate = 0;                       // seconds since 2001
    double requestDate = 0;
    int presented = 0;
};

// The two forms a payload carries its texts in; keyed archives with binary UID references or with
// the XML dictionary form {"CF$UID": n}.
enum class PayloadForm { request, keyedArchive, keyedArchiveXML };

class NotificationDatabaseWriter {
public:
    struct Options {
        bool keepWalFrames = false;
    };
    struct RequestFields {
        std::optional<std::string> app;
        std::optional<double> date;
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        std::optional<std::string> body;
    };

    // Creates the file (and its folders) or opens it when it exists. Errors: "io_error".
    static Result<std::unique_ptr<NotificationDatabaseWriter>> create(const std::string& path,
                                                                      Options options);
    static Result<std::unique_ptr<NotificationDatabaseWriter>> create(const std::string& path) {
        return create(path, Options{});
    }
    ~NotificationDatabaseWriter();
    NotificationDatabaseWriter(const NotificationDatabaseWriter&) = delete;
    NotificationDatabaseWriter& operator=(const NotificationDatabaseWriter&) = delete;

    // The record's rec_id.
    Result<std::int64_t> insert(const NotificationFixtureRecord& record);
    Result<void> execute(const std::string& sql);
    // The presented column of a row, or nothing when there is no such row.
    std::optional<int> presented(std::int64_t recId) const;
    const std::string& path() const { return path_; }

    // A binary payload {"app", "date", "req": {"titl", "subt", "body"}} with the fields given.
    static std::string requestPayload(const RequestFields& fields);
    // An NSKeyedArchiver archive whose root object holds "title" and "body".
    static std::string keyedArchivePayload(const std::string& title, const std::string& body,
                                           PayloadForm form);
    // A payload of the given form with that title and body.
    static std::string payload(PayloadForm form, const std::optional<std::string>& app,
                               const std::string& title, const std::string& body);
    // Property-list bytes of a value; a {"CF$UID": n} dictionary becomes a UID object when
    // `uidObjects` is set (binary lists only).
    static std::string encode(const PlistValue& value, bool binary, bool uidObjects);

private:
    NotificationDatabaseWriter(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    Result<std::int64_t> appId(const std::string& identifier);

    sqlite3* db_;
    std::string path_;
};

}  // namespace qvt::sim
