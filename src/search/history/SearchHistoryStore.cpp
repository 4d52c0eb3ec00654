/*
 * Keeps the history of opened results in memory and in the preferences, one entry per id. The
 * stored value is read on first use, under the lock that also guards the list, and each recorded
 * opening is written back before that lock is released. The list is kept newest first, which
 * decides what falls out when it is full, while readers of recentEntries get a copy ordered by
 * use. A stored value that cannot be decoded is copied to a second key before its readable entries
 * are taken over.
 */
#include "search/history/SearchHistoryStore.h"

#include <algorithm>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

// Newest first; equal times fall back to the title, ignoring case.
bool isMoreRecent(const SearchHistoryEntry& a, const SearchHistoryEntry& b) {
    if (a.lastOpenedMs != b.lastOpenedMs) return a.lastOpenedMs > b.lastOpenedMs;
    return localizedCaseInsensitiveCompare(a.title, b.title) < 0;
}

bool isMoreUsed(const SearchHistoryEntry& a, const SearchHistoryEntry& b) {
    if (a.openCount != b.openCount) return a.openCount > b.openCount;
    return isMoreRecent(a, b);
}

// An opening that lacks a field, such as the icon, does not erase the one already kept.
void mergeOptional(std::optional<std::string>& kept, const std::optional<std::string>& given) {
    if (given) kept = given;
}

// The value must be data or a string, which loadIfNeeded checks first; anything else would
// dereference a null pointer. The view borrows from the value.
std::string_view storedText(const PlistValue& value) {
    if (const auto* data = value.asData()) {
        return {reinterpret_cast<const char*>(data->data()), data->size()};
    }
    return *value.asString();
}

}  // namespace

void recordOpening(std::vector<SearchHistoryEntry>& entries, const SearchHistoryEntry& opened, double nowMs) {
    auto found =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == opened.id; });
    if (found != entries.end()) {
        SearchHistoryEntry& entry = *found;
        entry.id = opened.id;
        entry.kind = opened.kind;
        entry.title = opened.title;
        for (auto field :
             {&SearchHistoryEntry::subtitle, &SearchHistoryEntry::bundleId, &SearchHistoryEntry::path,
              &SearchHistoryEntry::url, &SearchHistoryEntry::settingsTab, &SearchHistoryEntry::settingsAnchor,
              &SearchHistoryEntry::iconBase64}) {
            mergeOptional(entry.*field, opened.*field);
        }
        entry.lastOpenedMs = nowMs;
        entry.openCount += 1;
    } else {
        // The time and count that came with the opened entry are ignored: a new entry starts at
        // nowMs with a count of 1.
        SearchHistoryEntry entry = opened;
        entry.lastOpenedMs = nowMs;
        entry.openCount = 1;
        entries.push_back(std::move(entry));
    }
    // Sorting by recency comes before the cut, so the entries opened longest ago are dropped,
    // however high their count.
    std::stable_sort(entries.begin(), entries.end(), isMoreRecent);
    if (entries.size() > static_cast<std::size_t>(SearchHistoryStore::kMaxEntries)) {
        entries.resize(SearchHistoryStore::kMaxEntries);
    }
}

SearchHistoryStore::SearchHistoryStore(Preferences& defaults, LogSink& log, std::string storageKey)
    : logger_(log, "SearchHistoryStore"), defaults_(defaults), storageKey_(std::move(storageKey)) {}

std::vector<SearchHistoryEntry> SearchHistoryStore::recentEntries(int limit) {
    std::vector<SearchHistoryEntry> copy = storedEntries();
    // Ordering by use comes before the limit; the other way round, a much used but older entry
    // could be cut. Only the copy is reordered, so the stored list stays newest first.
    std::stable_sort(copy.begin(), copy.end(), isMoreUsed);
    std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxEntries));
    if (copy.size() > count) copy.resize(count);
    return copy;
}

std::vector<SearchHistoryEntry> SearchHistoryStore::storedEntries() {
    std::lock_guard hold(lock_);
    loadIfNeeded();
    return entries_;
}

void SearchHistoryStore::record(const SearchHistoryEntry& opened, double nowMs) {
    // recordOpening matches by id, so an entry whose id does not fit is refused rather than
    // shortened.
    auto bounded = boundedSearchHistoryEntry(opened);
    if (!bounded) {
        logger_.error("Search history entry not recorded: its id is too long");
        return;
    }
    // The lock is held through save, so concurrent openings reach the preferences in the order
    // they changed the list.
    std::lock_guard hold(lock_);
    loadIfNeeded();
    recordOpening(entries_, *bounded, nowMs);
    save();
}

void SearchHistoryStore::loadIfNeeded() {
    if (isLoaded_) return;
    // Set before reading, so a failed load is not repeated and cannot later replace entries
    // recorded since.
    isLoaded_ = true;
    auto stored = defaults_.value(kStandardDefaultsDomain, storageKey_);
    if (!stored || !(stored->asData() || stored->asString())) return;
    auto decoded = decodeSearchHistory(storedText(*stored));
    if (decoded) {
        entries_ = std::move(*decoded);
        return;
    }
    logger_.error("Failed to decode search history: " + decoded.error().message);
    // Must come before any save, which overwrites the value under storageKey_ with the salvaged
    // list.
    keepUnreadableValueAside(*stored);
    entries_ = salvageSearchHistory(storedText(*stored));
}

// There is one such key, so a later unreadable value replaces an earlier one. A failure is only
// logged, and salvaging goes on.
void SearchHistoryStore::keepUnreadableValueAside(const PlistValue& value) {
    std::string asideKey = storageKey_ + ".unreadable";
    auto kept = defaults_.setValue(kStandardDefaultsDomain, asideKey, value);
    if (!kept) {
        logger_.error("Could not keep the unreadable search history aside: " + kept.error().message);
        return;
    }
    logger_.info("Kept the unreadable search history under " + asideKey);
}

void SearchHistoryStore::save() {
    auto encoded = encodeSearchHistory(entries_);
    if (!encoded) {
        logger_.error("Failed to encode search history: " + encoded.error().message);
        // Returning here leaves the previously stored value in place, while the list in memory
        // keeps the new opening.
        return;
    }
    PlistValue::Data bytes(encoded->begin(), encoded->end());
    auto written =
        defaults_.setValue(kStandardDefaultsDomain, storageKey_, PlistValue::data(std::move(bytes)));
    if (!written) logger_.error("Failed to save search history: " + written.error().message);
}

}  // namespace qvt
