// NotificationItem: one notification of the notifications panel.
//
//   NotificationItem item{.id = "42", .appName = "Mail", .title = "Lunch?", .timestamp = 1.7e9};
//
// Timestamps are seconds since 1970-01-01 UTC with fractions. A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>

#include "foundation/encoding/SharedText.h"

namespace qvt {

struct NotificationItem {
    std::string id;
    std::optional<std::string> bundleIdentifier;
    std::string appName;
    std::string title;
    std::string body;
    double timestamp = 0;
    // Shared by every item of the same application.
    std::optional<SharedText> iconBase64;
    bool isRead = false;

    bool operator==(const NotificationItem&) const = default;
};

}  // namespace qvt
