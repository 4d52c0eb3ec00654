// StartAppProvider: the start menu's list of installed applications, and the search panel's
// application results.
//
//   auto apps = StartAppProvider::create({runtime, log, fileSystem, bundles, metadata, iconCache});
//   apps->refreshIndexIfNeeded([weak] { if (auto app = weak.lock()) app->publishStartAppsIndexChanged(); });
//   auto page = apps->search("saf", 0, 60);        // {apps, total, isIndexing}
//   auto found = apps->searchSpotlight("xcode", 20);   // on a queue of the caller's, never the main one
//
// The index is built once per process, off the main queue on "com.quorvantile.macos.startapp.index":
// the application folders are scanned, each bundle identifier kept once (the user's own copy first)
// and the list sorted by name. Until that build has stored its list, searches answer an empty page
// with `isIndexing` true. A build that found nothing leaves the index empty, so the next request
// builds again; otherwise applications installed or removed later are seen only after a restart
// (Spotlight sees them at once). Name searches match the name, or else the bundle identifier,
// ignoring case, and keep the index's order; icons are asked of the cache only for the page.
//
// Thread affinity: `search` and `indexContainsAnyPath` on the main queue; `refreshIndexIfNeeded`
// on any queue (the index warm-up asks from a utility queue); `searchSpotlight` on any queue but
// the main one (it blocks while Spotlight gathers). The index and the
// indexing flag are shared under a lock; the build holds it only to store its result. A build's
// completion runs on the main queue, and only while the provider exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Metadata.h"
#include "platform/Runtime.h"
#include "taskbar/apps/TaskbarApp.h"
#include "taskbar/start/StartAppIndexItem.h"

namespace qvt {

class StartAppProvider : public std::enable_shared_from_this<StartAppProvider> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        FileSystem& fileSystem;
        Bundles& bundles;
        Metadata& metadata;
        std::shared_ptr<AppIconCache> iconCache;
    };

    // One page of a name search.
    struct Page {
        std::vector<TaskbarApp> apps;
        std::size_t total = 0;  // every match, before offset and limit
        bool isIndexing = false;
    };

    static constexpr std::string_view buildQueueLabel = "com.quorvantile.macos.startapp.index";
    static constexpr std::int64_t kMaxPageSize = 200;

    static std::shared_ptr<StartAppProvider> create(Ports ports);

    // Starts a build when the index is empty and none runs; `completion` then runs on the main queue
    // once that build has stored its index. Otherwise nothing happens and `completion` is dropped.
    void refreshIndexIfNeeded(std::function<void()> completion);

    // The matches of the trimmed query (all items for none or a blank one), `offset` (below 0: 0)
    // skipped, at most `limit` (clamped to 1 ... 200) taken.
    Page search(const std::optional<std::string>& query, std::int64_t offset, std::int64_t limit) const;

    // Applications anywhere in the computer's Spotlight index (see StartAppSpotlight.h).
    std::vector<TaskbarApp> searchSpotlight(std::string_view query, std::int64_t limit) const;

    // True when some indexed application's bundle path is in the set.
    bool indexContainsAnyPath(const std::set<std::string>& paths) const;

    bool isIndexing() const;
    // The index as it stands, in order.
    std::vector<StartAppIndexItem> indexedItems() const;

private:
    // An indexed item with its name and identifier folded once for the name search.
    struct Entry {
        StartAppIndexItem item;
        std::string foldedName;
        std::string foldedIdentifier;
    };
    using Index = std::vector<Entry>;

    explicit StartAppProvider(Ports ports);

    void build(std::function<void()> completion);
    // The index and the flag as one consistent reading.
    std::pair<std::shared_ptr<const Index>, bool> current() const;

    Ports ports_;
    Logger logger_;
    Logger signpostLog_;
    std::shared_ptr<DispatchQueue> buildQueue_;
    mutable std::mutex lock_;
    // Never changed once stored, so readers share it instead of copying the list.
    std::shared_ptr<const Index> index_ = std::make_shared<const Index>();
    bool isIndexing_ = false;
};

}  // namespace qvt
