/*
 * Keeps an in-memory index of installed applications and answers paged searches from it. A refresh
 * marks the index as building and queues the work on a serial queue; the build publishes a
 * finished index under the lock, then reports back on the main queue. Readers take a snapshot of
 * the index and the building flag together, so a search never waits for a build to scan the disk.
 * Spotlight searches bypass the index.
 */
#include "taskbar/start/StartAppProvider.h"

#include <algorithm>
#include <utility>

#include "foundation/encoding/UnicodeText.h"
#include "taskbar/start/StartAppIndexBuilder.h"
#include "taskbar/start/StartAppSpotlight.h"
#include "taskbar/start/StartAppText.h"

namespace qvt {

std::shared_ptr<StartAppProvider> StartAppProvider::create(Ports ports) {
    return std::shared_ptr<StartAppProvider>(new StartAppProvider(std::move(ports)));
}

StartAppProvider::StartAppProvider(Ports ports)
    : ports_(std::move(ports)),
      logger_(ports_.log, "StartAppProvider"),
      signpostLog_(ports_.log, "StartAppIndex"),
      buildQueue_(
          ports_.runtime.makeSerialQueue(std::string(buildQueueLabel), QualityOfService::userInitiated)) {}

void StartAppProvider::refreshIndexIfNeeded(std::function<void()> completion) {
    {
        std::lock_guard guard(lock_);
        // The completion is dropped when a build is under way or the index has entries. An index
        // that came out empty is built again on the next call.
        if (isIndexing_ || !index_->empty()) return;
        // Set under the same lock as the check, so two callers cannot both queue a build.
        isIndexing_ = true;
    }
    buildQueue_->async([weak = weak_from_this(), completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) self->build(std::move(completion));
    });
}

void StartAppProvider::build(std::function<void()> completion) {
    signpostLog_.debug("StartAppIndex begin");
    auto ownIdentifier = ports_.bundles.mainBundle().identifier.value_or("");
    auto items = buildStartAppIndex(ports_.fileSystem, ports_.bundles, ownIdentifier);
    logger_.debug("Indexed installed apps: " + std::to_string(items.size()));
    signpostLog_.debug("StartAppIndex end items " + std::to_string(items.size()));
    auto index = std::make_shared<Index>();
    index->reserve(items.size());
    for (auto& item : items) {
        // Both folded forms are computed once here, so a search folds only its query. They must be
        // taken before the item is moved into the entry.
        auto foldedName = foldedForContainment(item.name);
        auto foldedIdentifier = foldedForContainment(item.bundleIdentifier);
        index->push_back({std::move(item), std::move(foldedName), std::move(foldedIdentifier)});
    }
    {
        std::lock_guard guard(lock_);
        // The pointer is swapped, not the contents, so a search still holding the previous index
        // can finish on it. The flag clears in the same locked step, before the completion is
        // queued.
        index_ = std::move(index);
        isIndexing_ = false;
    }
    ports_.runtime.mainQueue().async([weak = weak_from_this(), completion = std::move(completion)] {
        // The completion is not called if the provider is gone by the time the main queue gets
        // here.
        if (weak.lock() && completion) completion();
    });
}

std::pair<std::shared_ptr<const StartAppProvider::Index>, bool> StartAppProvider::current() const {
    std::lock_guard guard(lock_);
    return {index_, isIndexing_};
}

StartAppProvider::Page StartAppProvider::search(const std::optional<std::string>& query, std::int64_t offset,
                                                std::int64_t limit) const {
    // A limit of 0 or less becomes 1. A negative offset becomes 0 before the cast, which would
    // otherwise turn it into a huge skip.
    auto pageSize = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kMaxPageSize));
    auto skip = static_cast<std::size_t>(std::max<std::int64_t>(offset, 0));
    auto [index, isIndexing] = current();
    std::string needle = query ? foldedForContainment(trimmingWhitespaceAndNewlines(*query)) : std::string();
    Page page;
    page.isIndexing = isIndexing;
    for (const auto& entry : *index) {
        bool matches = needle.empty() || foldedContains(entry.foldedName, needle) ||
                       foldedContains(entry.foldedIdentifier, needle);
        if (!matches) continue;
        // The total is raised for each match, even once the page is full. With skip 2, page size 3
        // and 10 matches, the first two are passed over, the next three are added and the total
        // ends at 10.
        if (page.total++ < skip || page.apps.size() >= pageSize) continue;
        const auto& item = entry.item;
        // Looked up only for entries that land on the page, not for every match.
        std::string icon = ports_.iconCache ? ports_.iconCache->iconBase64(item.url) : std::string();
        page.apps.push_back({item.bundleIdentifier, item.name, item.url, std::move(icon)});
    }
    return page;
}

std::vector<TaskbarApp> StartAppProvider::searchSpotlight(std::string_view query, std::int64_t limit) const {
    SpotlightAppSearchPorts ports{ports_.metadata, ports_.bundles, ports_.iconCache,
                                  ports_.bundles.mainBundle().identifier.value_or("")};
    return searchSpotlightApps(ports, query, limit);
}

bool StartAppProvider::indexContainsAnyPath(const std::set<std::string>& paths) const {
    if (paths.empty()) return false;
    auto [index, isIndexing] = current();
    // Paths must equal the stored bundle path exactly; a path inside a bundle does not match.
    return std::any_of(index->begin(), index->end(),
                       [&](const Entry& entry) { return paths.count(entry.item.url) > 0; });
}

bool StartAppProvider::isIndexing() const {
    return current().second;
}

std::vector<StartAppIndexItem> StartAppProvider::indexedItems() const {
    auto [index, isIndexing] = current();
    std::vector<StartAppIndexItem> items;
    items.reserve(index->size());
    for (const auto& entry : *index) items.push_back(entry.item);
    return items;
}

}  // namespace qvt
