// NotificationItem and NotificationSnapshot: one notification of the notifications panel, and the
// list the panel shows.
//
//   NotificationSnapshot snapshot = NotificationSnapshot::of(items);   // newest first
//   if (snapshot != last) publish(snapshot);
//
// Timestamps are seconds since 1970-01-01 UTC with fractions. Plain values; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvt {

struct NotificationItem {
    std::string id;
    std::optional<std::string> bundleIdentifier;
    std::string appName;
    std::string title;
    std::string body;
    double timestamp = 0;
    std::optional<std::string> iconBase64;
    bool isRead = false;

    bool operator==(const NotificationItem&) const = default;
};

struct NotificationSnapshot {
    std::vector<NotificationItem> items;
    int unreadCount = 0;

    // The items sorted newest first (equal timestamps keep their order) and the unread count.
    static NotificationSnapshot of(const std::vector<NotificationItem>& items);
    // Whether `of(list)` equals this snapshot; builds nothing.
    bool isOf(const std::vector<NotificationItem>& list) const;

    bool operator==(const NotificationSnapshot&) const = default;
};

}  // namespace qvt
