// NotificationRecord: one row of Notification Center's "record" table joined with its "app", as
// the SELECT reads it; the input of the record-to-item mapping.
//
//   NotificationRecord row{.recId = 12, .deliveredDate = 7.3e8, .presented = 0};
//   auto mapped = database.mapRecord(row, tag, now, cache);
//
// A plain value; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

struct NotificationRecord {
    std::int64_t recId = 0;
    double deliveredDate = 0;
    double requestDate = 0;
    int presented = 0;
    std::optional<std::vector<std::uint8_t>> uuid;
    std::optional<std::string> data;
    std::optional<std::string> appIdentifier;
};

}  // namespace qvt
