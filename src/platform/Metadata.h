// Metadata: Spotlight, the platform's file index, asked by query text.
//
//   auto query = metadata.createQuery("(kMDItemContentTypeTree == 'com.apple.application-bundle')");
//   if (!query) return {};                                   // the text can't be used
//   query->setSearchScopes({MetadataScope::computerIndexed()});
//   if (!query->execute()) return {};                        // runs synchronously
//   for (std::size_t i = 0; i < query->resultCount(); ++i)
//       if (auto path = query->stringAttribute(i, kMDItemPath)) ...
//
// Query text is the platform's own: comparisons of an attribute with a quoted pattern, "*" standing
// for any run of characters, optionally followed by the modifiers c (case-insensitive) and d
// (diacritic-insensitive), joined with "&&" and "||" and grouped with parentheses. Results come in
// the index's own order. A missing attribute, or one of another type, is absent.
//
// Thread affinity: any thread; `execute` blocks until gathering has ended, so keep it off the main
// queue. One query is used from one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvt {

inline constexpr const char* kMDItemPath = "kMDItemPath";
inline constexpr const char* kMDItemFSName = "kMDItemFSName";
inline constexpr const char* kMDItemDisplayName = "kMDItemDisplayName";
inline constexpr const char* kMDItemCFBundleIdentifier = "kMDItemCFBundleIdentifier";
inline constexpr const char* kMDItemFSContentChangeDate = "kMDItemFSContentChangeDate";
inline constexpr const char* kMDItemContentType = "kMDItemContentType";
inline constexpr const char* kMDItemContentTypeTree = "kMDItemContentTypeTree";
inline constexpr const char* kMDItemFSSize = "kMDItemFSSize";
inline constexpr const char* kMDItemTextContent = "kMDItemTextContent";

// A date is seconds since 1970-01-01 UTC.
struct MetadataDate {
    double secondsSince1970 = 0;
    bool operator==(const MetadataDate&) const = default;
};
using MetadataValue = std::variant<std::string, double, MetadataDate, std::vector<std::string>>;

// Where a query looks: the computer's indexed volumes (kMDQueryScopeComputerIndexed) or a folder.
struct MetadataScope {
    bool isComputerIndexed = false;
    std::string folder;

    static MetadataScope computerIndexed() { return {true, {}}; }
    static MetadataScope path(std::string folder) { return {false, std::move(folder)}; }
    bool operator==(const MetadataScope&) const = default;
};

class MetadataQuery {
public:
    virtual ~MetadataQuery() = default;

    // MDQuerySetSearchScope; without it the query looks everywhere the index reaches.
    virtual void setSearchScopes(std::vector<MetadataScope> scopes) = 0;
    // MDQueryExecute, synchronously; false when the query failed.
    virtual bool execute() = 0;
    virtual std::size_t resultCount() const = 0;
    // MDItemCopyAttribute of the result at the index.
    virtual std::optional<MetadataValue> attribute(std::size_t index, const std::string& name) const = 0;

    std::optional<std::string> stringAttribute(std::size_t index, const std::string& name) const {
        auto value = attribute(index, name);
        if (!value) return std::nullopt;
        if (auto* s = std::get_if<std::string>(&*value)) return *s;
        return std::nullopt;
    }
};

// One result of a live query: its attributes by name (kMDItemPath, kMDItemFSName,
// kMDItemFSContentChangeDate, kMDItemContentType, kMDItemFSSize).
using MetadataAttributes = std::map<std::string, MetadataValue>;

enum class LiveQueryNotification { didFinishGathering, didUpdate };

// A live query (NSMetadataQuery) over folders for every item that has a name ("%K LIKE '*'" on the
// file-system name). It gathers once and then follows changes; each notification arrives on the main
// queue. Results are read between disableUpdates and enableUpdates, so they don't change meanwhile.
// Created, started, read and stopped on the main queue only; destroying it stops it.
class LiveMetadataQuery {
public:
    virtual ~LiveMetadataQuery() = default;
    virtual void start(std::function<void(LiveQueryNotification)> onNotification) = 0;
    virtual void disableUpdates() = 0;
    virtual void enableUpdates() = 0;
    virtual std::vector<MetadataAttributes> results() const = 0;
    virtual void stop() = 0;
};

class Metadata {
public:
    virtual ~Metadata() = default;

    // MDQueryCreate with the text; nothing when the text can't be used.
    virtual std::unique_ptr<MetadataQuery> createQuery(const std::string& queryText) = 0;

    // A live query whose search scopes are the folders.
    virtual std::unique_ptr<LiveMetadataQuery> createLiveQuery(std::vector<std::string> folders) = 0;
};

}  // namespace qvt
