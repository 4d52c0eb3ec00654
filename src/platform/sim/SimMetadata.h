// SimMetadata: the simulated Mac's Spotlight index, items a test or scenario puts there, answered to
// query text as the platform would.
//
//   mac.metadata.addItem({{kMDItemPath, "/Applications/Safari.app"}, {kMDItemFSName, "Safari.app"},
//                         {kMDItemContentTypeTree,
//                         std::vector<std::string>{"com.apple.application-bundle"}}});
//   mac.metadata.failQueries(true);                      // execute answers false
//   EXPECT_EQ(mac.metadata.queryTexts().back(), "...");  // what was asked
//
// The query text understands comparisons `attribute == 'pattern'` (and `!=`) with "*" wildcards and
// the modifiers c (case-insensitive, by simple case folding) and d (accepted, diacritics compared as
// they are), joined by "&&" and "||" and grouped by parentheses; anything else makes the text
// unusable. A list attribute matches when any member does. Results come in the order the items were
// added, limited to items whose path lies under one of the scopes.
// Thread affinity: any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Metadata.h"
#include "platform/Runtime.h"

namespace qvt::sim {

class SimMetadata final : public Metadata {
public:
    using Item = std::map<std::string, MetadataValue>;

    std::unique_ptr<MetadataQuery> createQuery(const std::string& queryText) override;
    std::unique_ptr<LiveMetadataQuery> createLiveQuery(std::vector<std::string> folders) override;

    // ---- test controls ----
    void addItem(Item item);
    // Takes out the items at the path and under it, as when a folder is deleted.
    void removeItemsAt(const std::string& path);
    // The item of an application bundle at the path, as the index describes one.
    static Item applicationItem(const std::string& path, const std::string& bundleIdentifier,
                                const std::string& displayName);
    void clearItems();
    void failQueries(bool fail);
    std::vector<std::string> queryTexts() const;
    // The scopes of the last executed query.
    std::vector<MetadataScope> lastScopes() const;
    // Live queries post their notifications here (the main queue); without a queue a test delivers
    // them with `deliverLiveNotifications`.
    void setNotificationQueue(DispatchQueue* queue);
    // Gathering for started live queries that have not gathered yet, an update for the others.
    void deliverLiveNotifications();
    int liveQueryCount() const;

    class Query;
    class LiveQuery;
    struct Condition;

private:
    friend class Query;
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    bool failing_ = false;
    std::vector<std::string> texts_;
    std::vector<MetadataScope> lastScopes_;
    DispatchQueue* notificationQueue_ = nullptr;
    // Shared with the live queries, which may outlive this index (a stop posted to a queue).
    struct LiveRegistry {
        std::mutex mutex;
        std::vector<LiveQuery*> queries;
    };
    std::shared_ptr<LiveRegistry> live_ = std::make_shared<LiveRegistry>();
    std::vector<Item> liveResults(const std::vector<std::string>& folders) const;
    void notifyLiveQueries();
};

}  // namespace qvt::sim
