// NotificationStore: the notifications panel's list, merged every 5 s from Notification Center's
// database (a private copy) and the banners it shows on screen, with the user's dismiss and read
// marks kept in memory.
//
//   auto store = NotificationStore::create(ports, NotificationDatabase::Layout::underHome(home));
//   store->start([weak](const NotificationSnapshot& snapshot) { publish(snapshot); });
//   auto snapshot = store->markDismissed(id);           // caller broadcasts it
//   store->open(id, [](PressOutcome outcome) { ... });  // on the main queue
//
// A poll delivers its snapshot only when it differs from the last one stored. A banner is matched
// to its database record by content (application, normalised title and body); a matched banner
// lends the record its Accessibility id for open and dismiss.
//
// Marks last while the notification is present in a source; they are forgotten once it has left
// both, but never in a poll where the database could not be read in full. A notification whose
// source gives no date keeps the time it was first seen, so it neither jumps to the top nor makes
// every poll a change.
//
// Thread affinity: the operations are called on the main queue; polls, presses and write-backs run
// on the store's serial queue "com.quorvantile.notifications.poll"; the list state is guarded by a
// mutex. Callbacks arrive on the main queue and only while the store exists.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notifications/NotificationCenterAXProvider.h"
#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationItem.h"
#include "notifications/NotificationSnapshot.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace qvt {

// What an Accessibility action came to.
enum class PressOutcome {
    pressed,        // the press succeeded
    failed,         // there was something to press and the press failed
    nothingToPress  // no on-screen element, or no Accessibility trust
};

class NotificationStore : public std::enable_shared_from_this<NotificationStore> {
public:
    static constexpr double kPollInterval = 5.0;
    static constexpr double kOpenFollowUpDelay = 0.35;
    static constexpr double kDismissFollowUpDelay = 0.25;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Accessibility& accessibility;
        Workspace& workspace;
        Bundles& bundles;
        FileSystem& files;
        PropertyLists& propertyLists;
        std::shared_ptr<AppIconCache> iconCache;  // may be empty: no icons
    };
    using OnChange = std::function<void(const NotificationSnapshot&)>;
    using Completion = std::function<void(PressOutcome)>;

    static std::shared_ptr<NotificationStore> create(Ports ports, NotificationDatabase::Layout layout);
    NotificationStore(Ports ports, NotificationDatabase::Layout layout);

    void start(OnChange onChange);
    void stop();

    NotificationSnapshot currentSnapshot() const;
    std::optional<NotificationItem> item(const std::string& id) const;

    void open(const std::string& id, Completion completion = {});
    void dismiss(const std::string& id, Completion completion = {});
    void clearAll(Completion completion = {});

    NotificationSnapshot markDismissed(const std::string& id);
    NotificationSnapshot markAllDismissed();
    NotificationSnapshot markRead(const std::string& id);
    NotificationSnapshot markReadMany(std::vector<std::string> ids);

    // One poll now, on the poll queue.
    void pollSoon();

    struct Merged {
        std::vector<NotificationItem> items;
        std::map<std::string, std::string> axIdByNotificationId;
    };
    static Merged mergeAccessibilityItems(std::vector<NotificationItem> databaseItems,
                                          const std::vector<NotificationItem>& screenItems);

private:
    struct PollResult {
        Merged merged;
        std::set<std::string> undatedIds;
        bool isComplete = true;
    };
    void poll();
    // The new snapshot, stored as the last one, when it differs from the last one.
    std::shared_ptr<const NotificationSnapshot> applyItems(PollResult result);
    std::optional<std::string> accessibilityId(const std::string& id) const;
    NotificationSnapshot storeSnapshotLocked();
    void runAction(const std::string& id, AXAction action, double followUp, Completion completion);
    void finishAction(PressOutcome outcome, double followUp, Completion completion);

    Ports ports_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> pollQueue_;
    // Touched only on the poll queue.
    NotificationCenterAXProvider axProvider_;
    NotificationDatabase database_;

    std::unique_ptr<RepeatingTimer> timer_;
    std::shared_ptr<OnChange> onChange_;

    mutable std::mutex stateLock_;
    std::vector<NotificationItem> items_;
    std::set<std::string> dismissedIds_;
    std::set<std::string> readIds_;
    // Shared with the delivery under way, so that a large list is not copied for it.
    std::shared_ptr<const NotificationSnapshot> lastSnapshot_;
    std::map<std::string, std::string> axIdByNotificationId_;
    std::map<std::string, double> firstSeen_;
};

}  // namespace qvt
