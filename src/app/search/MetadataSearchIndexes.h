// MetadataSearchIndexes: a small in-memory index of the installed applications, filled from the
// platform's file index (Spotlight), for the search to read until the start menu's application
// index takes its place.
//
//   auto apps = MetadataApplicationIndex::create(runtime, metadata, iconOf);
//   apps->refreshIfNeeded([] { announce(); });              // builds once, off the main queue
//   auto matches = apps->search("saf", 0, 10);              // at once, from memory
//
// It builds on its own serial queue and keep what they found behind a lock; the searches run on
// the main queue from memory, except `searchLive`, which asks the file index anew and blocks.
// Closures hold the index weakly. Thread affinity: as stated per method.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/search/SearchSources.h"
#include "platform/Metadata.h"
#include "platform/Runtime.h"

namespace qvt {

class MetadataApplicationIndex : public std::enable_shared_from_this<MetadataApplicationIndex> {
public:
    // The icon of an application bundle, as base64 PNG text; safe to call on the main queue.
    using IconOf = std::function<std::string(const std::string& bundlePath)>;

    static std::shared_ptr<MetadataApplicationIndex> create(Runtime& runtime, Metadata& metadata,
                                                            IconOf iconOf);

    // Builds the index when it is empty and no build runs; `completion` then runs on the main queue
    // once the build has ended. Otherwise `completion` is never called. Main queue.
    void refreshIfNeeded(std::function<void()> completion);
    // Applications whose name or bundle identifier contains the query (case ignored), by name;
    // every one for no or a blank query. Main queue.
    ApplicationMatches search(const std::optional<std::string>& query, int offset, int limit);
    // Asks the file index for applications matching every word of the query. Blocks; any queue
    // but the main one.
    std::vector<SearchApplication> searchLive(const std::string& query, int limit);

private:
    MetadataApplicationIndex(Runtime& runtime, Metadata& metadata, IconOf iconOf);
    std::vector<SearchApplication> queryApplications();

    Runtime& runtime_;
    Metadata& metadata_;
    IconOf iconOf_;
    std::shared_ptr<DispatchQueue> queue_;
    struct Entry {
        SearchApplication application;
        std::string lowercasedName;
        std::string lowercasedBundleIdentifier;
    };
    static std::vector<Entry> entriesOf(std::vector<SearchApplication> applications);

    std::mutex lock_;  // guards entries_ and isBuilding_
    std::vector<Entry> entries_;
    bool isBuilding_ = false;
};

}  // namespace qvt
