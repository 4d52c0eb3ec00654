/*
 * Maintains the current notifications by polling on-screen banners and the database on one serial
 * queue, merging the two and applying the dismissed, read and first-seen marks. Polling starts
 * with start(), and a changed snapshot is handed to the callback on the main queue. User actions
 * run on the polling queue and schedule a further poll, while the mark methods change the list at
 * once and return the new snapshot. Items, marks and the last snapshot are shared between threads
 * under stateLock_.
 */
#include "notifications/NotificationStore.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "notifications/NotificationText.h"

namespace qvt {

// Shared ownership is required: queued work reaches the store through weak_from_this(), which
// would be empty for an object not held by a shared_ptr.
std::shared_ptr<NotificationStore> NotificationStore::create(Ports ports,
                                                             NotificationDatabase::Layout layout) {
    return std::make_shared<NotificationStore>(std::move(ports), std::move(layout));
}

// The other members are built from ports_, since the parameter has been moved from, so ports_ must
// be declared before them.
NotificationStore::NotificationStore(Ports ports, NotificationDatabase::Layout layout)
    : ports_(std::move(ports)),
      logger_(ports_.log, "NotificationStore"),
      pollQueue_(
          ports_.runtime.makeSerialQueue("com.quorvantile.notifications.poll", QualityOfService::utility)),
      axProvider_({ports_.accessibility, ports_.workspace, ports_.bundles, ports_.runtime, ports_.iconCache}),
      database_({ports_.files, ports_.workspace, ports_.bundles, ports_.propertyLists, ports_.iconCache,
                 ports_.log},
                std::move(layout)) {}

void NotificationStore::start(OnChange onChange) {
    // Cancels the timer of an earlier start, so that a restart does not leave two running.
    stop();
    onChange_ = std::make_shared<OnChange>(std::move(onChange));
    {
        // The list already held is the baseline: the first poll calls back only if its result
        // differs from it.
        std::lock_guard guard(stateLock_);
        lastSnapshot_ = std::make_shared<const NotificationSnapshot>(NotificationSnapshot::of(items_));
    }
    std::weak_ptr<NotificationStore> weak = weak_from_this();
    timer_ = ports_.runtime.scheduleRepeating(*pollQueue_, kPollInterval, 0, [weak] {
        if (auto self = weak.lock()) self->poll();
    });
    pollSoon();
}

// Items and marks survive a stop. A callback already queued finds onChange_ empty and does
// nothing. That check on the main queue takes no lock, so start and stop need to run there as
// well.
void NotificationStore::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    onChange_.reset();
}

void NotificationStore::pollSoon() {
    pollQueue_->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->poll();
    });
}

void NotificationStore::poll() {
    auto screenItems = axProvider_.snapshot();
    double now = ports_.runtime.wallClockNow();
    auto read = database_.readAll(now);
    PollResult result;
    result.undatedIds = std::move(read.undatedIds);
    result.isComplete = read.isComplete;
    result.merged = mergeAccessibilityItems(std::move(read.items), screenItems);
    // Banners carry no date of their own: their time is when they were first seen.
    for (const auto& item : result.merged.items)
        if (item.id.starts_with("ax_")) result.undatedIds.insert(item.id);
    auto changed = applyItems(std::move(result));
    // Null means that the visible list is the same as the last one recorded.
    if (!changed) return;
    ports_.runtime.mainQueue().async([weak = weak_from_this(), snapshot = std::move(changed)] {
        auto self = weak.lock();
        if (self && self->onChange_ && *self->onChange_) (*self->onChange_)(*snapshot);
    });
}

NotificationStore::Merged NotificationStore::mergeAccessibilityItems(
    std::vector<NotificationItem> databaseItems, const std::vector<NotificationItem>& screenItems) {
    Merged merged;
    merged.items = std::move(databaseItems);
    if (screenItems.empty()) return merged;
    // Only the banners' keys are sought: the first database item with each key owns it.
    std::vector<std::string> screenKeys;
    screenKeys.reserve(screenItems.size());
    for (const auto& screenItem : screenItems) screenKeys.push_back(NotificationText::contentKey(screenItem));
    // The keys are views into screenKeys, which is complete by now and must not change while the
    // map is in use.
    std::unordered_map<std::string_view, std::optional<std::size_t>> ownerByKey;
    // Banners with equal content share one entry, so three banners with two distinct keys leave
    // two owners to find, and the scan below ends as soon as both are known.
    for (const auto& key : screenKeys) ownerByKey.try_emplace(key);
    std::size_t unowned = ownerByKey.size();
    for (std::size_t i = 0; i < merged.items.size() && unowned > 0; ++i) {
        auto owner = ownerByKey.find(NotificationText::contentKey(merged.items[i]));
        if (owner != ownerByKey.end() && !owner->second) {
            owner->second = i;
            --unowned;
        }
    }
    // A banner that matches a database item is not listed again; only its id is recorded, so that
    // actions on the item reach the banner. An unmatched one becomes an item of its own and maps
    // to itself. If several banners share an owner, the last one's id is kept.
    for (std::size_t i = 0; i < screenItems.size(); ++i) {
        const auto& owner = ownerByKey.at(screenKeys[i]);
        if (owner) {
            merged.axIdByNotificationId[merged.items[*owner].id] = screenItems[i].id;
        } else {
            merged.items.push_back(screenItems[i]);
            merged.axIdByNotificationId[screenItems[i].id] = screenItems[i].id;
        }
    }
    return merged;
}

std::shared_ptr<const NotificationSnapshot> NotificationStore::applyItems(PollResult result) {
    std::lock_guard guard(stateLock_);
    double now = ports_.runtime.wallClockNow();
    auto& items = result.merged.items;
    // Views of the merged ids; valid until the items move into the store below.
    std::unordered_set<std::string_view> present;
    present.reserve(items.size());
    for (auto& item : items) {
        // The local mark wins over the database, which may not hold the read state yet.
        if (!readIds_.empty() && readIds_.contains(item.id)) item.isRead = true;
        // emplace keeps an existing entry: an item first seen at 100 still gets 100 when polled at
        // 105. Without this its time would move with each poll and the list would appear changed
        // each time.
        if (!result.undatedIds.empty() && result.undatedIds.contains(item.id))
            item.timestamp = firstSeen_.emplace(item.id, now).first->second;
        present.insert(item.id);
    }
    auto isGone = [&present](const std::string& id) { return !present.contains(id); };
    // A database that could not be read in full says nothing about what left: keep every mark.
    if (result.isComplete) {
        std::erase_if(dismissedIds_, isGone);
        std::erase_if(readIds_, isGone);
        std::erase_if(firstSeen_, [&isGone](const auto& entry) { return isGone(entry.first); });
    }
    std::erase_if(result.merged.axIdByNotificationId,
                  [&isGone](const auto& entry) { return isGone(entry.first); });
    axIdByNotificationId_ = std::move(result.merged.axIdByNotificationId);
    // The set holds views of ids inside items, which the next steps erase and move.
    present.clear();
    // Dismissed items are removed only after the marks have been pruned. If they were removed
    // earlier, their ids would seem gone, the marks would be dropped and the items would return
    // with the next poll.
    if (!dismissedIds_.empty())
        std::erase_if(items, [this](const auto& item) { return dismissedIds_.contains(item.id); });
    items_ = std::move(items);
    if (lastSnapshot_ && lastSnapshot_->isOf(items_)) return nullptr;
    lastSnapshot_ = std::make_shared<const NotificationSnapshot>(NotificationSnapshot::of(items_));
    return lastSnapshot_;
}

// The caller must hold stateLock_. Recording the snapshot as the last one keeps the next poll from
// reporting a change that the caller already received as a return value.
NotificationSnapshot NotificationStore::storeSnapshotLocked() {
    lastSnapshot_ = std::make_shared<const NotificationSnapshot>(NotificationSnapshot::of(items_));
    return *lastSnapshot_;
}

NotificationSnapshot NotificationStore::currentSnapshot() const {
    std::lock_guard guard(stateLock_);
    return NotificationSnapshot::of(items_);
}

std::optional<NotificationItem> NotificationStore::item(const std::string& id) const {
    std::lock_guard guard(stateLock_);
    auto it = std::find_if(items_.begin(), items_.end(), [&id](const auto& item) { return item.id == id; });
    if (it == items_.end()) return std::nullopt;
    return *it;
}

// An item merged with a banner gives that banner's id, and a banner's own id stands for itself.
// Nothing means that no banner is known for the item.
std::optional<std::string> NotificationStore::accessibilityId(const std::string& id) const {
    std::lock_guard guard(stateLock_);
    if (auto it = axIdByNotificationId_.find(id); it != axIdByNotificationId_.end()) return it->second;
    if (id.starts_with("ax_")) return id;
    return std::nullopt;
}

void NotificationStore::open(const std::string& id, Completion completion) {
    runAction(id, AXAction::press, kOpenFollowUpDelay, std::move(completion));
}

void NotificationStore::dismiss(const std::string& id, Completion completion) {
    runAction(id, AXAction::dismiss, kDismissFollowUpDelay, std::move(completion));
}

// Runs on the polling queue, so that pressing a banner does not overlap with a poll reading the
// screen. If the store is gone by then, the completion is not called.
void NotificationStore::runAction(const std::string& id, AXAction action, double followUp,
                                  Completion completion) {
    pollQueue_->async(
        [weak = weak_from_this(), id, action, followUp, completion = std::move(completion)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            auto axId = self->accessibilityId(id);
            auto& accessibility = self->ports_.accessibility;
            // This outcome remains both when no banner is known and when the process lacks
            // accessibility permission.
            PressOutcome outcome = PressOutcome::nothingToPress;
            if (axId && accessibility.isProcessTrusted(TrustPrompt::none)) {
                bool pressed = self->axProvider_.perform(action, *axId);
                outcome = pressed ? PressOutcome::pressed : PressOutcome::failed;
                // Opening a banner also takes it off the screen, as clicking it does.
                if (pressed && action == AXAction::press && accessibility.isProcessTrusted(TrustPrompt::none))
                    (void)self->axProvider_.perform(AXAction::dismiss, *axId);
            }
            self->finishAction(outcome, followUp, std::move(completion));
        });
}

// Acts on the banners on screen only; hiding the listed items is left to markAllDismissed. An
// empty screen counts as nothing to press, not as a failure.
void NotificationStore::clearAll(Completion completion) {
    pollQueue_->async([weak = weak_from_this(), completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        PressOutcome outcome = PressOutcome::nothingToPress;
        if (self->ports_.accessibility.isProcessTrusted(TrustPrompt::none)) {
            bool hadBanners = !self->axProvider_.snapshot().empty();
            if (hadBanners)
                outcome = self->axProvider_.performOnAll() ? PressOutcome::pressed : PressOutcome::failed;
        }
        if (outcome == PressOutcome::failed)
            self->logger_.info("Clearing the notifications on screen failed.");
        self->finishAction(outcome, kDismissFollowUpDelay, std::move(completion));
    });
}

// The delayed poll is scheduled whatever the outcome, so the list catches up with the screen. The
// completion runs on the main queue and is skipped if the store no longer exists.
void NotificationStore::finishAction(PressOutcome outcome, double followUp, Completion completion) {
    std::weak_ptr<NotificationStore> weak = weak_from_this();
    pollQueue_->asyncAfter(followUp, [weak] {
        if (auto self = weak.lock()) self->poll();
    });
    if (!completion) return;
    ports_.runtime.mainQueue().async([weak, outcome, completion = std::move(completion)] {
        if (weak.lock()) completion(outcome);
    });
}

// The mark is kept even if the id is not listed at the moment, and lasts until a complete poll no
// longer finds the id.
NotificationSnapshot NotificationStore::markDismissed(const std::string& id) {
    std::lock_guard guard(stateLock_);
    dismissedIds_.insert(id);
    std::erase_if(items_, [&id](const auto& item) { return item.id == id; });
    return storeSnapshotLocked();
}

NotificationSnapshot NotificationStore::markAllDismissed() {
    std::lock_guard guard(stateLock_);
    for (const auto& item : items_) dismissedIds_.insert(item.id);
    items_.clear();
    return storeSnapshotLocked();
}

NotificationSnapshot NotificationStore::markRead(const std::string& id) {
    return markReadMany({id});
}

NotificationSnapshot NotificationStore::markReadMany(std::vector<std::string> ids) {
    std::erase_if(ids, [](const std::string& id) { return id.empty(); });
    if (ids.empty()) return currentSnapshot();
    // The database write is queued rather than done here, so a poll may still read the old state
    // before it. The ids in readIds_ cover that gap. The list is copied into the task because it
    // is needed again below.
    pollQueue_->async([weak = weak_from_this(), ids] {
        if (auto self = weak.lock()) self->database_.writePresented(ids, true);
    });
    std::lock_guard guard(stateLock_);
    for (const auto& id : ids) readIds_.insert(id);
    for (auto& item : items_)
        if (std::find(ids.begin(), ids.end(), item.id) != ids.end()) item.isRead = true;
    return storeSnapshotLocked();
}

}  // namespace qvt
