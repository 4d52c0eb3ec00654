/*
 * Builds a snapshot by copying the list, sorting the copy by descending timestamp with ties left
 * in their given order, and counting the items not yet read.
 */
#include "notifications/NotificationItem.h"

#include <algorithm>

namespace qvt {

NotificationSnapshot NotificationSnapshot::of(const std::vector<NotificationItem>& items) {
    NotificationSnapshot snapshot;
    snapshot.items = items;
    std::stable_sort(
        snapshot.items.begin(), snapshot.items.end(),
        [](const NotificationItem& a, const NotificationItem& b) { return a.timestamp > b.timestamp; });
    snapshot.unreadCount = static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const auto& item) { return !item.isRead; }));
    return snapshot;
}

}  // namespace qvt
