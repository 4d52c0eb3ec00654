// SearchResultItem: every result the search panel and the start menu show, whatever its source, as
// one record with one JSON form, and the item forms each source fills in.
//
//   JSONValue::Object json = searchResultItemPayload(appItem(application));
//   auto fallback = webSearchFallbackItem("c++");   // a web search for exactly "c++"
//
// The JSON form always carries all eleven keys; an unknown value is null, never left out. The id
// of an item is also its key in the search history, so "search.open" recognises it again.
// Plain values and functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "search/documents/DocumentSearchHit.h"
#include "search/history/SearchHistoryEntry.h"
#include "search/web/WebSearchHit.h"
#include "taskbar/apps/TaskbarApp.h"

namespace qvt {

// An installed application as the start menu's index, Spotlight and the pins describe it.
using SearchApplication = TaskbarApp;

struct SearchResultItemPayload {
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
    std::optional<double> timestampMs;

    bool operator==(const SearchResultItemPayload&) const = default;
};

// {"id", "kind", "title", "subtitle", "bundleId", "path", "url", "settingsTab", "settingsAnchor",
// "icon", "timestamp"}, absent values as null.
JSONValue::Object searchResultItemPayload(const SearchResultItemPayload& item);
JSONValue::Array searchResultItemsPayload(const std::vector<SearchResultItemPayload>& items);

SearchResultItemPayload appItem(const SearchApplication& application);
SearchResultItemPayload documentItem(const DocumentSearchHit& hit);
SearchResultItemPayload webItem(const WebSearchHit& hit);
SearchResultItemPayload historyItem(const SearchHistoryEntry& entry);

// The general web search's result page for the query, every character but the unreserved ones
// percent-encoded, so "c++" or "a&b=c" is searched as typed.
std::string webSearchFallbackURL(std::string_view query);
// The item that offers the web search itself when there are no web results.
SearchResultItemPayload webSearchFallbackItem(std::string_view query);

}  // namespace qvt
