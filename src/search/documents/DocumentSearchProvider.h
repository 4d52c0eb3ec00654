// DocumentSearchProvider: the search panel's source of documents: an index of the user's recent
// documents (Documents, Desktop and Downloads), fed by a live Spotlight query or, where Spotlight
// finds nothing, by scanning those folders and following their changes; and typed searches answered
// by Spotlight over the home folder, cached for a minute and shared by concurrent askers.
//
//   auto documents = DocumentSearchProvider::create(ports);
//   documents->prepareIfNeeded();                                   // before every search
//   auto [recent, indexing] = documents->searchIndex(8);           // no query: the newest documents
//   auto [now, pending] = documents->search("report", 8, [](std::vector<DocumentSearchHit> later) {
//       ...                                                         // on the main queue, once
//   });
//
// Thread affinity: every public function may be called from any thread; the completion of a search
// runs on the main queue. Work runs on the serial queue "com.quorvantile.macos.search.docs"; the live
// query lives on the main queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileCatalog.h"
#include "platform/FileEvents.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Metadata.h"
#include "platform/Runtime.h"
#include "search/documents/DocumentRules.h"

namespace qvt {

class DocumentSearchProvider : public std::enable_shared_from_this<DocumentSearchProvider> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Metadata& metadata;
        FileCatalog& catalog;
        FileEvents& fileEvents;
        FileSystem& fileSystem;
    };
    using Completion = std::function<void(std::vector<DocumentSearchHit>)>;

    static constexpr std::size_t kMaxIndexedDocuments = 4000;
    static constexpr std::size_t kMaxFileIcons = 512;
    static constexpr double kStreamLatency = 2.0;
    static constexpr double kQuietPeriod = 2.0;
    static constexpr double kMinRebuildInterval = 60.0;
    static constexpr double kSpotlightCacheTTL = 60.0;
    static constexpr std::size_t kMaxSpotlightCacheEntries = 16;
    static constexpr std::size_t kMaxSpotlightScanItems = 800;
    static constexpr std::size_t kMaxSpotlightStoredItems = 60;

    static std::shared_ptr<DocumentSearchProvider> create(Ports ports);
    ~DocumentSearchProvider();
    DocumentSearchProvider(const DocumentSearchProvider&) = delete;
    DocumentSearchProvider& operator=(const DocumentSearchProvider&) = delete;

    // Starts the index in its current mode, or a rebuild when one is due; returns at once.
    void prepareIfNeeded();
    // The newest documents of the index (limit clamped to 1...60), and whether it is still building.
    std::pair<std::vector<DocumentSearchHit>, bool> searchIndex(int limit);
    // What is known now for the query, and whether `completion` will be called later with the whole
    // answer of a Spotlight query (up to 60 hits). A blank query is answered from the index.
    std::pair<std::vector<DocumentSearchHit>, bool> search(const std::optional<std::string>& query, int limit,
                                                           Completion completion);
    // The file's icon, 32 x 32, as base64 PNG text; cached.
    std::optional<std::string> iconBase64(const std::string& path);

    // ---- for tests ----
    bool isScanMode() const;
    bool isIndexing() const;

private:
    explicit DocumentSearchProvider(Ports ports);

    struct SpotlightCacheEntry {
        std::vector<DocumentSearchHit> items;
        double fetchedAt = 0;
    };

    std::vector<std::string> defaultRoots() const;
    bool startSpotlightIndexing();
    void startMetadataQuery(std::vector<std::string> roots);
    void handleMetadataResults();
    void applySpotlightIndex(std::vector<MetadataAttributes> results);
    void stopMetadataQuery();
    void startEventStream();
    void handleFileSystemEvents();
    void scheduleRebuild();
    void startScanBuild();
    void runIndexBuild();
    std::vector<IndexedDocument> scanDocuments() const;
    bool isEligibleFile(const std::string& path, const FileResourceValues& values) const;
    DocumentSearchHit hitFor(const IndexedDocument& document);

    void runSpotlightQuery(const std::string& key);
    void finishSpotlightQuery(const std::string& key, std::vector<DocumentSearchHit> hits);

    void onBuildQueue(std::function<void(DocumentSearchProvider&)> work);

    Ports ports_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> buildQueue_;

    mutable std::mutex lock_;
    std::vector<IndexedDocument> index_;
    bool isIndexing_ = false;
    bool shouldUseSpotlight_ = true;
    std::shared_ptr<LiveMetadataQuery> metadataQuery_;
    std::unique_ptr<FileEventStream> eventStream_;
    bool needsRebuild_ = false;
    std::optional<double> lastRebuildAt_;
    std::optional<double> lastChangeAt_;
    ScopedTask rebuildWorkItem_;
    std::map<std::string, SpotlightCacheEntry> spotlightCache_;
    std::set<std::string> spotlightInFlight_;
    std::map<std::string, std::vector<Completion>> spotlightPending_;
    std::map<std::string, std::string> fileIconCache_;
};

}  // namespace qvt
