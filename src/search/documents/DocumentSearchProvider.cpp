/*
 * Keeps an in-memory list of recent documents and answers typed searches through Spotlight. The
 * list comes from a live Spotlight query or, when that gives nothing to start with, from a folder
 * scan that file events keep up to date. Scans, index updates and typed queries run on one serial
 * queue, while the live query is started and stopped on the main queue, where typed searches are
 * also answered. The index, caches and state flags are guarded by lock_, and posted work holds the
 * provider weakly so that it does not keep it alive.
 */
#include "search/documents/DocumentSearchProvider.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "foundation/encoding/Base64.h"
#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

// Sorting comes before the cut, so the cap drops the oldest documents.
void sortAndCap(std::vector<IndexedDocument>& documents, std::size_t cap) {
    std::stable_sort(documents.begin(), documents.end(), indexOrder);
    if (documents.size() > cap) documents.resize(cap);
}

}  // namespace

// The provider has to be owned by a shared_ptr, because posted work reaches it through
// weak_from_this.
std::shared_ptr<DocumentSearchProvider> DocumentSearchProvider::create(Ports ports) {
    return std::shared_ptr<DocumentSearchProvider>(new DocumentSearchProvider(ports));
}

// The build queue is serial, so a scan, an index update and a typed query never overlap; a long
// scan makes a typed query wait.
DocumentSearchProvider::DocumentSearchProvider(Ports ports)
    : ports_(ports),
      logger_(ports.log, "DocumentSearchProvider"),
      buildQueue_(ports.runtime.makeSerialQueue("com.quorvantile.macos.search.docs",
                                                QualityOfService::userInitiated)) {}

DocumentSearchProvider::~DocumentSearchProvider() {
    std::unique_ptr<FileEventStream> stream;
    {
        std::lock_guard guard(lock_);
        // Moved out under the lock and destroyed after it is released, so the stream's teardown
        // never runs with lock_ held.
        stream = std::move(eventStream_);
    }
    stream.reset();
    stopMetadataQuery();
}

void DocumentSearchProvider::onBuildQueue(std::function<void(DocumentSearchProvider&)> work) {
    buildQueue_->async([weak = weak_from_this(), work = std::move(work)] {
        // Work is dropped if the provider is gone. Otherwise the strong reference keeps it alive
        // until the work returns, and releasing the last one here runs the destructor on this
        // queue.
        if (auto self = weak.lock()) work(*self);
    });
}

std::vector<std::string> DocumentSearchProvider::defaultRoots() const {
    return ports_.catalog.userFolders({UserFolder::documents, UserFolder::desktop, UserFolder::downloads});
}

void DocumentSearchProvider::prepareIfNeeded() {
    if (startSpotlightIndexing()) {
        std::lock_guard guard(lock_);
        // Only an empty index is reported as indexing; with documents already there, searches go
        // on without that flag.
        if (index_.empty()) isIndexing_ = true;
        return;
    }
    startEventStream();
    bool rebuildLater = false;
    {
        std::lock_guard guard(lock_);
        // A build in progress is left alone. A change flagged meanwhile is picked up when
        // runIndexBuild finishes.
        if (isIndexing_) return;
        if (!index_.empty() && !needsRebuild_) return;
        double now = ports_.runtime.monotonicNow();
        // Rebuilds of a filled index are spaced out, while an empty one is built at once. If the
        // interval were 60 seconds and the last rebuild at 100, a call at 130 would be postponed
        // and one at 160 would build.
        if (!index_.empty() && lastRebuildAt_ && now < *lastRebuildAt_ + kMinRebuildInterval) {
            rebuildLater = true;
        } else {
            isIndexing_ = true;
            // Cleared when the build is claimed, not when it ends, so a change flagged in between
            // is not lost.
            needsRebuild_ = false;
        }
    }
    // Called after the locked block because scheduleRebuild takes lock_ itself.
    if (rebuildLater) return scheduleRebuild();
    onBuildQueue([](DocumentSearchProvider& self) { self.runIndexBuild(); });
}

// True means Spotlight supplies the index: its query exists or a start has been posted. False
// sends prepareIfNeeded on to the folder scan.
bool DocumentSearchProvider::startSpotlightIndexing() {
    {
        std::lock_guard guard(lock_);
        if (!shouldUseSpotlight_) return false;
        if (metadataQuery_) return true;
    }
    auto roots = defaultRoots();
    if (roots.empty()) return false;
    ports_.runtime.mainQueue().async([weak = weak_from_this(), roots = std::move(roots)]() mutable {
        if (auto self = weak.lock()) self->startMetadataQuery(std::move(roots));
    });
    return true;
}

void DocumentSearchProvider::startMetadataQuery(std::vector<std::string> roots) {
    std::shared_ptr<LiveMetadataQuery> query;
    {
        std::lock_guard guard(lock_);
        // Several preparations can post a start before the first one ran.
        if (metadataQuery_ || !shouldUseSpotlight_) return;
        query = ports_.metadata.createLiveQuery(std::move(roots));
        if (!query) return;
        // Stored in the same locked section as the check above, so only one live query is kept.
        metadataQuery_ = query;
    }
    // Started without the lock, since the handler takes lock_. The handler holds the provider
    // weakly because the provider owns the query, and a strong reference could keep both alive.
    query->start([weak = weak_from_this()](LiveQueryNotification) {
        if (auto self = weak.lock()) self->handleMetadataResults();
    });
}

void DocumentSearchProvider::handleMetadataResults() {
    std::shared_ptr<LiveMetadataQuery> query;
    {
        std::lock_guard guard(lock_);
        query = metadataQuery_;
    }
    if (!query) return;
    // Updates are held back while the results are copied, so the list does not shift during the
    // read. Filtering and sorting then happen on the build queue.
    query->disableUpdates();
    auto results = query->results();
    query->enableUpdates();
    onBuildQueue([results = std::move(results)](DocumentSearchProvider& self) mutable {
        self.applySpotlightIndex(std::move(results));
    });
}

void DocumentSearchProvider::applySpotlightIndex(std::vector<MetadataAttributes> results) {
    std::vector<IndexedDocument> kept;
    for (const auto& item : results) {
        if (auto document = documentFromMetadata(item, ports_.catalog)) kept.push_back(std::move(*document));
    }
    sortAndCap(kept, kMaxIndexedDocuments);
    // A unique_lock, because it is released by hand before the calls below that take lock_
    // themselves.
    std::unique_lock guard(lock_);
    // Nothing usable now and nothing indexed before: Spotlight is given up and the folder scan
    // takes over. Results that were all ineligible count as nothing too.
    if (kept.empty() && index_.empty()) {
        shouldUseSpotlight_ = false;
        guard.unlock();
        logger_.error("Spotlight returned 0 items, falling back to file scan");
        stopMetadataQuery();
        // Watching begins before the scan is posted, so that changes made while it runs can be
        // noticed.
        startEventStream();
        startScanBuild();
        return;
    }
    // An empty result does not wipe an index that already has documents; the old list stays.
    if (kept.empty()) {
        isIndexing_ = false;
        return;
    }
    auto count = kept.size();
    index_ = std::move(kept);
    isIndexing_ = false;
    needsRebuild_ = false;
    lastRebuildAt_ = ports_.runtime.monotonicNow();
    guard.unlock();
    logger_.debug(fmt::format("Spotlight indexed documents: {}", count));
}

void DocumentSearchProvider::stopMetadataQuery() {
    std::shared_ptr<LiveMetadataQuery> query;
    {
        std::lock_guard guard(lock_);
        // Moving leaves the member null, so a second call finds nothing to stop.
        query = std::move(metadataQuery_);
    }
    if (!query) return;
    // The block owns the query and does not touch the provider, so it still works when posted from
    // the destructor.
    ports_.runtime.mainQueue().async([query = std::move(query)] { query->stop(); });
}

void DocumentSearchProvider::startEventStream() {
    {
        std::lock_guard guard(lock_);
        if (eventStream_) return;
    }
    auto roots = defaultRoots();
    if (roots.empty()) return;
    auto stream = ports_.fileEvents.startStream(std::move(roots), kStreamLatency, buildQueue_,
                                                [weak = weak_from_this()] {
                                                    if (auto self = weak.lock())
                                                        self->handleFileSystemEvents();
                                                });
    // A stream that couldn't be made is tried again at the next preparation.
    if (!stream.ok()) return;
    std::lock_guard guard(lock_);
    // Checked again because the stream was made without the lock and another caller may have
    // stored one meanwhile; the surplus stream is then destroyed on return.
    if (!eventStream_) eventStream_ = std::move(stream.value());
}

void DocumentSearchProvider::handleFileSystemEvents() {
    {
        std::lock_guard guard(lock_);
        needsRebuild_ = true;
        // Each change moves the quiet period forward, so the rebuild time is counted from the
        // latest one.
        lastChangeAt_ = ports_.runtime.monotonicNow();
    }
    scheduleRebuild();
}

// Aims for the later of two moments: the last change plus the quiet period, and the last rebuild
// plus the minimum interval. With a quiet period of 2 and an interval of 30 as examples, a change
// at 100 and a rebuild at 90 give 102 and 120, so at time 100 the delay is 20.
void DocumentSearchProvider::scheduleRebuild() {
    std::lock_guard guard(lock_);
    double now = ports_.runtime.monotonicNow();
    double changeBound = lastChangeAt_.value_or(now) + kQuietPeriod;
    // Without an earlier rebuild the rebuild bound is the distant past, so the change bound wins.
    double target = changeBound;
    if (lastRebuildAt_ && *lastRebuildAt_ + kMinRebuildInterval >= changeBound) {
        target = *lastRebuildAt_ + kMinRebuildInterval;
    }
    // A target already past gives no delay instead of a negative one.
    double delay = std::max(0.0, target - now);
    rebuildWorkItem_ = buildQueue_->asyncAfter(delay, [weak = weak_from_this()] {
        // Goes back through prepareIfNeeded, which checks the state again, since it may have
        // changed during the wait.
        if (auto self = weak.lock()) self->prepareIfNeeded();
    });
}

// Claims the build directly, without the interval check in prepareIfNeeded, because the switch
// from Spotlight happens with an empty index.
void DocumentSearchProvider::startScanBuild() {
    {
        std::lock_guard guard(lock_);
        isIndexing_ = true;
        needsRebuild_ = false;
    }
    onBuildQueue([](DocumentSearchProvider& self) { self.runIndexBuild(); });
}

void DocumentSearchProvider::runIndexBuild() {
    // The scan runs without the lock, so searches keep reading the old index until the swap below.
    auto documents = scanDocuments();
    bool changedMeanwhile = false;
    {
        std::lock_guard guard(lock_);
        index_ = std::move(documents);
        isIndexing_ = false;
        lastRebuildAt_ = ports_.runtime.monotonicNow();
        // The flag was cleared when this build was claimed, so finding it set means something
        // changed since, and the new list may already be out of date.
        changedMeanwhile = needsRebuild_;
    }
    if (changedMeanwhile) scheduleRebuild();
}

// Applies the same rules as documentFromMetadata, so both ways of indexing accept the same kinds
// of file.
bool DocumentSearchProvider::isEligibleFile(const std::string& path, const FileResourceValues& values) const {
    std::optional<std::string> type;
    if (values.contentType) type = ports_.catalog.knownType(*values.contentType);
    return isEligibleDocument(lowerCaseExtension(path), type, values.fileSize, ports_.catalog);
}

std::vector<IndexedDocument> DocumentSearchProvider::scanDocuments() const {
    std::vector<IndexedDocument> documents;
    for (const auto& root : defaultRoots()) {
        if (documents.size() >= kMaxIndexedDocuments) break;
        if (!ports_.fileSystem.fileExists(root)) continue;
        ports_.catalog.enumerate(root, [&](const std::string& path,
                                           const Result<FileResourceValues>& values) {
            // The cap bounds the walk itself, across all roots together; the sort at the end
            // orders what was collected up to then.
            if (documents.size() >= kMaxIndexedDocuments) return EnumerationStep::stop;
            // An unreadable entry is passed over and the walk goes on.
            if (!values.ok()) {
                if (values.error().code == "enumeration_error") {
                    logger_.debug(fmt::format("Enumeration error at {}: {}", path, values.error().message));
                }
                return EnumerationStep::next;
            }
            if (values->isDirectory) {
                // Folders are never listed themselves. One with a skipped name is not entered,
                // while one whose name is unknown is walked as usual.
                bool skipped = values->name && isSkippedDirectory(*values->name);
                return skipped ? EnumerationStep::skipDescendants : EnumerationStep::next;
            }
            if (!values->isRegularFile || values->isPackage || !isEligibleFile(path, *values)) {
                return EnumerationStep::next;
            }
            documents.push_back(
                {values->name.value_or(lastPathComponent(path)), path, values->contentModificationDate});
            return EnumerationStep::next;
        });
    }
    std::stable_sort(documents.begin(), documents.end(), indexOrder);
    logger_.debug(fmt::format("Indexed documents: {}", documents.size()));
    return documents;
}

DocumentSearchHit DocumentSearchProvider::hitFor(const IndexedDocument& document) {
    std::optional<double> timestamp;
    // Seconds become milliseconds: 1700000000.5 gives 1700000000500. An undated document gets no
    // timestamp.
    if (document.modificationDate) timestamp = *document.modificationDate * 1000.0;
    return {document.name, document.path, iconBase64(document.path), timestamp};
}

std::pair<std::vector<DocumentSearchHit>, bool> DocumentSearchProvider::searchIndex(int limit) {
    // The limit is forced into 1 to 60, so 0 gives one hit and 500 gives sixty.
    auto count = static_cast<std::size_t>(std::clamp(limit, 1, 60));
    std::vector<IndexedDocument> newest;
    bool indexing = false;
    {
        std::lock_guard guard(lock_);
        // The index is kept sorted, so its front holds the newest. They are copied out because
        // building the hits loads icons, and iconBase64 takes lock_ itself.
        newest.assign(index_.begin(),
                      index_.begin() + static_cast<std::ptrdiff_t>(std::min(count, index_.size())));
        indexing = isIndexing_;
    }
    std::vector<DocumentSearchHit> hits;
    hits.reserve(newest.size());
    for (const auto& document : newest) hits.push_back(hitFor(document));
    return {std::move(hits), indexing};
}

std::optional<std::string> DocumentSearchProvider::iconBase64(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        if (auto it = fileIconCache_.find(path); it != fileIconCache_.end()) return it->second;
    }
    // Rendered without the lock, so two callers may render the same icon; the later one just
    // overwrites the entry. A failure is not cached and is tried again next time.
    auto png = ports_.catalog.iconPNG(path, 32);
    if (!png.ok()) return std::nullopt;
    auto text = encodeBase64(png.value());
    std::lock_guard guard(lock_);
    fileIconCache_[path] = text;
    // Going over the limit empties the whole cache, including the entry just added; the caller
    // still gets its own copy.
    if (fileIconCache_.size() > kMaxFileIcons) fileIconCache_.clear();
    return text;
}

bool DocumentSearchProvider::isScanMode() const {
    std::lock_guard guard(lock_);
    return !shouldUseSpotlight_;
}

bool DocumentSearchProvider::isIndexing() const {
    std::lock_guard guard(lock_);
    return isIndexing_;
}

// The typed document search of DocumentSearchProvider: one Spotlight query over the home folder per
// normalised query, cached for a minute, joined by every caller who asks while it runs.
namespace {

std::vector<DocumentSearchHit> firstHits(const std::vector<DocumentSearchHit>& hits, int limit) {
    auto count = std::min(hits.size(), static_cast<std::size_t>(std::clamp(limit, 1, 60)));
    return {hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

// Returns what is at hand and a flag. For a typed query, true means the completion will bring the
// full answer, and false means the cached hits are final and the completion is not called. Without
// a query the flag tells whether the index is being built, and the completion is not used either.
std::pair<std::vector<DocumentSearchHit>, bool> DocumentSearchProvider::search(
    const std::optional<std::string>& query, int limit, Completion completion) {
    if (!query) return searchIndex(limit);
    // Trimmed and lower-cased, so " Report " and "report" share one cache entry and one running
    // query.
    auto key = lowercased(trimmingWhitespaceAndNewlines(*query));
    if (key.empty()) return searchIndex(limit);
    double now = ports_.runtime.monotonicNow();
    std::vector<DocumentSearchHit> base;
    bool startQuery = false;
    {
        std::lock_guard guard(lock_);
        auto cached = spotlightCache_.find(key);
        if (cached != spotlightCache_.end() && now - cached->second.fetchedAt < kSpotlightCacheTTL) {
            auto hits = firstHits(cached->second.items, limit);
            // What the user searches for is theirs: the query never reaches the log in the clear.
            logger_.debug("Spotlight doc search cache hit for query: <private>");
            return {std::move(hits), false};
        }
        // An expired entry is still shown at once while the fresh query runs.
        if (cached != spotlightCache_.end()) base = cached->second.items;
        // Joining the waiters and marking the key as running share one locked section, matching
        // finishSpotlightQuery, which clears both together. A caller thus either joins a running
        // query or starts a new one; insert reports true only for the one who starts it.
        spotlightPending_[key].push_back(std::move(completion));
        startQuery = spotlightInFlight_.insert(key).second;
    }
    logger_.debug("Spotlight doc search cache miss for query: <private>");
    if (startQuery) {
        onBuildQueue([key](DocumentSearchProvider& self) { self.runSpotlightQuery(key); });
    }
    return {firstHits(base, limit), true};
}

void DocumentSearchProvider::runSpotlightQuery(const std::string& key) {
    auto query = ports_.metadata.createQuery(spotlightQueryString(key));
    // Every way out goes through finishSpotlightQuery; otherwise the key would stay marked as
    // running and its waiters would get no answer.
    if (!query) return finishSpotlightQuery(key, {});
    query->setSearchScopes({MetadataScope::path(ports_.fileSystem.homeDirectory())});
    if (!query->execute()) {
        logger_.error("Spotlight doc search failed to execute for query: <private>");
        return finishSpotlightQuery(key, {});
    }
    std::vector<DocumentSearchHit> hits;
    std::unordered_set<std::string> seen;
    auto count = std::min(query->resultCount(), kMaxSpotlightScanItems);
    // Two limits apply: how many results are looked at and how many hits are kept. Duplicates and
    // ineligible files use up the first but not the second.
    for (std::size_t i = 0; i < count && hits.size() < kMaxSpotlightStoredItems; ++i) {
        auto path = query->stringAttribute(i, kMDItemPath);
        if (!path || !seen.insert(*path).second) continue;
        MetadataAttributes item{{kMDItemPath, *path}};
        for (const char* name :
             {kMDItemFSName, kMDItemFSContentChangeDate, kMDItemContentType, kMDItemFSSize}) {
            // Attributes without a value are left out, and documentFromMetadata then treats them
            // as absent.
            if (auto value = query->attribute(i, name)) item.emplace(name, std::move(*value));
        }
        auto document = documentFromMetadata(item, ports_.catalog);
        if (document) hits.push_back(hitFor(*document));
    }
    finishSpotlightQuery(key, std::move(hits));
}

void DocumentSearchProvider::finishSpotlightQuery(const std::string& key,
                                                  std::vector<DocumentSearchHit> hits) {
    std::vector<Completion> waiting;
    {
        std::lock_guard guard(lock_);
        // Stamped when the query ends, so its running time does not count against the entry's
        // lifetime.
        spotlightCache_[key] = SpotlightCacheEntry{hits, ports_.runtime.monotonicNow()};
        spotlightInFlight_.erase(key);
        if (auto it = spotlightPending_.find(key); it != spotlightPending_.end()) {
            waiting = std::move(it->second);
            spotlightPending_.erase(it);
        }
        // Evicts by fetch time, not by last use, until the cache is back within its limit.
        while (spotlightCache_.size() > kMaxSpotlightCacheEntries) {
            auto oldest = std::min_element(
                spotlightCache_.begin(), spotlightCache_.end(),
                [](const auto& a, const auto& b) { return a.second.fetchedAt < b.second.fetchedAt; });
            spotlightCache_.erase(oldest);
        }
    }
    // Posted after the lock is released, so a completion can call search again. Each waiter gets
    // all the stored hits, not cut to the limit it asked for.
    ports_.runtime.mainQueue().async([waiting = std::move(waiting), hits = std::move(hits)] {
        for (const auto& completion : waiting) {
            if (completion) completion(hits);
        }
    });
}

}  // namespace qvt
