// SearchHistoryEntry: one opened search result as the history keeps it, and its stored JSON form.
//
//   auto text = encodeSearchHistory(entries);        // compact JSON array, absent fields left out
//   auto read = decodeSearchHistory(*text);          // strict: any bad entry fails the whole list
//   auto kept = salvageSearchHistory(damagedText);   // the entries that can still be read
//
// The reader takes keys in any order, ignores keys it does not know and reads a null optional as
// absent; a missing required key or a value of the wrong JSON type makes the entry unreadable.
// `openCount` must be a whole number (3.0 reads as 3, 2.5 is unreadable). Plain values and
// functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace qvt {

struct SearchHistoryEntry {
    std::string id;
    std::string kind;
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> bundleId;
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<std::string> settingsTab;
    std::optional<std::string> settingsAnchor;
    std::optional<std::string> iconBase64;
    double lastOpenedMs = 0;
    long long openCount = 0;

    bool operator==(const SearchHistoryEntry&) const = default;
};

// Errors: "invalid_value" for a string that is not UTF-8 or a time that is not finite.
Result<std::string> encodeSearchHistory(const std::vector<SearchHistoryEntry>& entries);

// Errors: "invalid_json" when the text is not JSON; "invalid_history" when it is not an array of
// readable entries (the message names the first entry that is not).
Result<std::vector<SearchHistoryEntry>> decodeSearchHistory(std::string_view text);

// The entry with every text cut to what the store keeps (whole characters only): titles and
// subtitles to kMaxHistoryTitleBytes, identities, paths and addresses to kMaxHistoryLocationBytes;
// an icon larger than kMaxHistoryIconBytes is left out. Nothing for an entry whose id is longer than
// a location may be, which could not be told apart from others once cut.
inline constexpr std::size_t kMaxHistoryTitleBytes = 512;
inline constexpr std::size_t kMaxHistoryLocationBytes = 4096;
inline constexpr std::size_t kMaxHistoryIconBytes = 24 * 1024;
std::optional<SearchHistoryEntry> boundedSearchHistoryEntry(SearchHistoryEntry entry);

// The readable entries of a JSON array, in order, skipping the others: every whole entry before
// damage or a cut-off end counts, each read on its own. Nothing for a text that does not begin as
// an array.
std::vector<SearchHistoryEntry> salvageSearchHistory(std::string_view text);

}  // namespace qvt
