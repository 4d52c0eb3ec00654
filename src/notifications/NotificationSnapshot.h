// NotificationSnapshot: the list of notifications the notifications panel shows, newest first, with
// the number not read yet.
//
//   NotificationSnapshot snapshot = NotificationSnapshot::of(items);   // newest first
//   if (snapshot != last) publish(snapshot);
//
// A plain value; no thread affinity.
#pragma once

#include <vector>

#include "notifications/NotificationItem.h"

namespace qvt {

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
