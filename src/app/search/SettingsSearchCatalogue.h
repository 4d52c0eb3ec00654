// SettingsSearchCatalogue: the settings pages and controls the search can find, the rule that
// matches them against a query, and the fixed shortcut items that follow them.
//
//   auto rows = matchSettingsSearchItems("wifi", 20);              // the Wi-Fi row, by keyword
//   auto more = settingsSearchResults("doc", 20, documentsPath);   // Dock rows, then "Documents"
//
// The tab and anchor of a row name a tab of the web application's settings panel and a control in
// it; they are passed through without being interpreted. Plain data and functions; no thread
// affinity.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/search/SearchResultItem.h"

namespace qvt {

struct SettingsSearchItem {
    std::string_view id;
    std::string_view title;
    std::string_view subtitle;
    std::string_view tab;
    std::optional<std::string_view> anchor;
    std::vector<std::string_view> keywords;  // lower-case
};

// The catalogue, in the order results are shown.
std::span<const SettingsSearchItem> settingsSearchCatalogue();

SearchResultItemPayload settingsItem(const SettingsSearchItem& row);

// The rows whose title or subtitle (lower-cased) or one of whose keywords contains the trimmed,
// lower-cased query, in catalogue order, at most `limit` (clamped to 1...60); every row for no or a
// blank query.
std::vector<SearchResultItemPayload> matchSettingsSearchItems(std::optional<std::string_view> query,
                                                              int limit);

// The fixed items: Settings, Terminal and the Documents folder (left without a path when there is
// no Documents folder).
std::vector<SearchResultItemPayload> fixedSearchItems(const std::optional<std::string>& documentsPath);

// The catalogue matches, then each fixed item whose title contains the query (all of them for no
// or an empty query) and whose id is not already among the results, cut to `limit` (1...60).
std::vector<SearchResultItemPayload> settingsSearchResults(std::optional<std::string_view> query, int limit,
                                                           const std::optional<std::string>& documentsPath);

}  // namespace qvt
