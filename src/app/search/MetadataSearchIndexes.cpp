/*
 * Answers application searches in two ways from one metadata query. The indexed way builds a
 * sorted list on a serial queue, publishes it under a lock and then pages through it; the live way
 * runs the query on the caller's thread and touches neither the list nor the lock. Until a build
 * has published its entries, an indexed search finds nothing and reports whether one is running,
 * so a caller refreshes first and searches again on completion.
 */
#include "app/search/MetadataSearchIndexes.h"

#include <algorithm>
#include <set>

#include "search/SearchText.h"

namespace qvt {

namespace {

constexpr const char* kApplicationsQuery = "kMDItemContentTypeTree == 'com.apple.application-bundle'";
constexpr const char* kEverythingQuery = "kMDItemFSName == '*'";
constexpr std::string_view kApplicationsQueueLabel = "com.quorvantile.macos.search.apps.index";
constexpr std::string_view kDocumentsQueueLabel = "com.quorvantile.macos.search.docs";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string withoutAppSuffix(std::string name) {
    // The match is case-sensitive and drops four characters: "Mail.app" becomes "Mail".
    if (endsWith(name, ".app")) name.resize(name.size() - 4);
    return name;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    // The added space ends the last word, so no separate step is needed after the loop. Runs of
    // blanks yield no empty words: "Foo  Bar" gives "foo" and "bar".
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) found.push_back(lowercased(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return found;
}

// Lists nested in another bundle (a helper inside an application) are not applications of their own.
bool isNestedBundle(const std::string& path) {
    // The slash makes the difference: "/Applications/A.app" passes as an application, while
    // "/Applications/A.app/Contents/B.app" has ".app/" inside and counts as nested.
    auto inner = path.rfind(".app/");
    return inner != std::string::npos;
}

std::optional<double> dateAttribute(const MetadataQuery& query, std::size_t index, const char* name) {
    auto value = query.attribute(index, name);
    if (!value) return std::nullopt;
    if (auto* date = std::get_if<MetadataDate>(&*value)) return date->secondsSince1970;
    return std::nullopt;
}

bool isApplicationType(const MetadataQuery& query, std::size_t index) {
    auto tree = query.attribute(index, kMDItemContentTypeTree);
    if (!tree) return false;
    auto* types = std::get_if<std::vector<std::string>>(&*tree);
    return types && std::find(types->begin(), types->end(), "com.apple.application-bundle") != types->end();
}

}  // namespace

// ---- applications ----

std::shared_ptr<MetadataApplicationIndex> MetadataApplicationIndex::create(Runtime& runtime,
                                                                           Metadata& metadata,
                                                                           IconOf iconOf) {
    return std::shared_ptr<MetadataApplicationIndex>(
        new MetadataApplicationIndex(runtime, metadata, std::move(iconOf)));
}

MetadataApplicationIndex::MetadataApplicationIndex(Runtime& runtime, Metadata& metadata, IconOf iconOf)
    : runtime_(runtime),
      metadata_(metadata),
      iconOf_(std::move(iconOf)),
      queue_(runtime.makeSerialQueue(std::string(kApplicationsQueueLabel), QualityOfService::userInitiated)) {
}

// Sorting here fixes the order in which searches page. The lowercased copies are made once per
// build so that a search need not fold every name again, and they are taken before the application
// is moved into its entry.
std::vector<MetadataApplicationIndex::Entry> MetadataApplicationIndex::entriesOf(
    std::vector<SearchApplication> applications) {
    std::sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    std::vector<Entry> entries;
    entries.reserve(applications.size());
    for (auto& application : applications) {
        std::string name = lowercased(application.name);
        std::string bundle = lowercased(application.bundleIdentifier);
        entries.push_back({std::move(application), std::move(name), std::move(bundle)});
    }
    return entries;
}

void MetadataApplicationIndex::refreshIfNeeded(std::function<void()> completion) {
    {
        std::lock_guard guard(lock_);
        // One build runs at a time, and a filled list is kept as it is. A call that returns here
        // does not run its completion. A build that found nothing leaves the list empty, so the
        // next call queries again.
        if (isBuilding_ || !entries_.empty()) return;
        isBuilding_ = true;
    }
    // The weak pointer lets the index be released while the build is still queued; the work then
    // does nothing.
    queue_->async([weak = weak_from_this(), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        // The slow query runs outside the lock, so searches go on meanwhile and see the building
        // flag.
        auto entries = entriesOf(self->queryApplications());
        {
            // Entries and flag change under one lock, so a search cannot see the build as finished
            // with the old list.
            std::lock_guard guard(self->lock_);
            self->entries_ = std::move(entries);
            self->isBuilding_ = false;
        }
        // Posted after the entries are published, so a search made from the completion sees them.
        // It is skipped if the index has gone by then.
        self->runtime_.mainQueue().async([weak, completion] {
            if (!weak.expired() && completion) completion();
        });
    });
}

ApplicationMatches MetadataApplicationIndex::search(const std::optional<std::string>& query, int offset,
                                                    int limit) {
    // A limit of zero or less still allows one result, and 200 is the ceiling.
    const auto max = static_cast<std::size_t>(std::clamp(limit, 1, 200));
    const std::string needle = query ? lowercased(trimmingWhitespaceAndNewlines(*query)) : std::string();
    ApplicationMatches matches;
    std::size_t skipped = 0;
    std::lock_guard guard(lock_);
    matches.isIndexing = isBuilding_;
    for (const auto& entry : entries_) {
        if (matches.applications.size() >= max) break;
        // An empty needle matches every entry; otherwise the text may occur anywhere in the name
        // or the bundle identifier.
        if (!needle.empty() && !contains(entry.lowercasedName, needle) &&
            !contains(entry.lowercasedBundleIdentifier, needle)) {
            continue;
        }
        // The offset counts matches, not entries: with ten matches, offset 2 and limit 3 return
        // the third to the fifth. A negative offset counts as zero.
        if (skipped++ < static_cast<std::size_t>(std::max(offset, 0))) continue;
        matches.applications.push_back(entry.application);
    }
    // Icons are fetched only for the page being returned, not for the whole list.
    for (auto& application : matches.applications) {
        if (iconOf_) application.iconBase64 = iconOf_(application.path);
    }
    return matches;
}

std::vector<SearchApplication> MetadataApplicationIndex::searchLive(const std::string& query, int limit) {
    const auto terms = words(query);
    const auto max = static_cast<std::size_t>(std::clamp(limit, 1, 60));
    std::vector<SearchApplication> found;
    for (auto& application : queryApplications()) {
        if (found.size() >= max) break;
        const std::string name = lowercased(application.name);
        // Every word must occur in the name, in any order, and the bundle identifier is not looked
        // at. A blank query has no words, so all applications match up to the limit. Results keep
        // the query's order and get no icons.
        if (std::all_of(terms.begin(), terms.end(), [&](const auto& term) { return contains(name, term); })) {
            found.push_back(std::move(application));
        }
    }
    return found;
}

// Shared by the index build and the live search. A query that cannot be created or run gives an
// empty list, which callers cannot tell from no applications found.
std::vector<SearchApplication> MetadataApplicationIndex::queryApplications() {
    std::vector<SearchApplication> applications;
    auto query = metadata_.createQuery(kApplicationsQuery);
    if (!query) return applications;
    query->setSearchScopes({MetadataScope::computerIndexed()});
    if (!query->execute()) return applications;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < query->resultCount(); ++i) {
        auto path = query->stringAttribute(i, kMDItemPath);
        auto bundle = query->stringAttribute(i, kMDItemCFBundleIdentifier);
        // The insertion comes last in the chain, so a nested or incomplete result cannot claim an
        // identifier. Of several copies with one identifier, the first usable one is kept.
        if (!path || !bundle || isNestedBundle(*path) || !seen.insert(*bundle).second) continue;
        auto name = query->stringAttribute(i, kMDItemDisplayName);
        if (!name) name = query->stringAttribute(i, kMDItemFSName);
        // The name falls back from the display name to the file name to the identifier, and loses
        // its suffix whichever was used.
        applications.push_back({*bundle, withoutAppSuffix(name.value_or(*bundle)), *path, {}});
    }
    return applications;
}

}  // namespace qvt
