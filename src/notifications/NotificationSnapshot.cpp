/*
 * Turns a list of notifications into a sorted copy with its unread count, and checks a list
 * against an existing snapshot without copying items. Both paths take their order from the same
 * index sort and their count from the same counter, which keeps the check in agreement with what
 * building would give.
 */
#include "notifications/NotificationSnapshot.h"

#include <algorithm>
#include <numeric>

namespace qvt {

namespace {

// The positions of the items newest first, equal timestamps in their given order.
std::vector<std::size_t> newestFirst(const std::vector<NotificationItem>& items) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto newer = [&items](std::size_t a, std::size_t b) { return items[a].timestamp > items[b].timestamp; };
    // Lists mostly arrive sorted already; checking is cheaper than sorting.
    if (!std::is_sorted(order.begin(), order.end(), newer))
        std::stable_sort(order.begin(), order.end(), newer);
    return order;
}

int unreadIn(const std::vector<NotificationItem>& items) {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const auto& item) { return !item.isRead; }));
}

}  // namespace

NotificationSnapshot NotificationSnapshot::of(const std::vector<NotificationItem>& items) {
    NotificationSnapshot snapshot;
    snapshot.items.reserve(items.size());
    for (std::size_t index : newestFirst(items)) snapshot.items.push_back(items[index]);
    snapshot.unreadCount = unreadIn(items);
    return snapshot;
}

bool NotificationSnapshot::isOf(const std::vector<NotificationItem>& list) const {
    // Size and count go first because they need no sort; equal sizes also keep items[i] in range
    // below.
    if (list.size() != items.size() || unreadIn(list) != unreadCount) return false;
    auto order = newestFirst(list);
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!(list[order[i]] == items[i])) return false;
    return true;
}

}  // namespace qvt
