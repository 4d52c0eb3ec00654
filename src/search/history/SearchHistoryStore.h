// SearchHistoryStore: the search results the user opened, with when and how often, kept in the
// user defaults under "search.history" as UTF-8 JSON data.
//
//   SearchHistoryStore history(preferences, log);
//   history.record(openedResult, runtime.wallClockNow() * 1000);   // after "search.open"
//   auto recommended = history.recentEntries(8);                   // most used first
//   auto recent = history.storedEntries();                         // most recently opened first
//
// The stored value is read once, at the first use; changes other processes make later are not
// seen. A stored list written by another version still loads: keys in any order, unknown keys,
// null optionals and a JSON text stored as a string are all read. A value that cannot be read is
// logged, its bytes are kept under "search.history.unreadable" before anything overwrites them,
// and the entries in it that can still be read are kept.
//
// Every change loads, changes and saves within one hold of the store's own lock, which is never
// held while anyone else's code runs. Thread affinity: any thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "search/history/SearchHistoryEntry.h"

namespace qvt {

class SearchHistoryStore {
public:
    static constexpr std::string_view kStorageKey = "search.history";
    static constexpr std::string_view kUnreadableKey = "search.history.unreadable";
    static constexpr int kMaxEntries = 60;

    SearchHistoryStore(Preferences& defaults, LogSink& log,
                       std::string storageKey = std::string(kStorageKey));

    // The most used entries first (then the most recent, then by title), at most `limit` clamped
    // to 1...60. The stored order is not changed.
    std::vector<SearchHistoryEntry> recentEntries(int limit);

    // The entries in stored order: the most recently opened first.
    std::vector<SearchHistoryEntry> storedEntries();

    // Records one opening of a result at `nowMs` (milliseconds since 1970): an entry with the same
    // id takes the new id, kind and title, the optional fields that `opened` has, the time and one
    // more opening; otherwise the result joins with one opening. The list is then ordered by
    // recency (equal times by title), cut to 60 entries and saved.
    void record(const SearchHistoryEntry& opened, double nowMs);

private:
    void loadIfNeeded();
    void keepUnreadableValueAside(const PlistValue& value);
    void save();

    Logger logger_;
    Preferences& defaults_;
    std::string storageKey_;
    std::mutex lock_;  // guards entries_ and isLoaded_
    std::vector<SearchHistoryEntry> entries_;
    bool isLoaded_ = false;
};

// The recording rule on a list, without storage: merge or append, order by recency, cut to 60.
void recordOpening(std::vector<SearchHistoryEntry>& entries, const SearchHistoryEntry& opened, double nowMs);

}  // namespace qvt
