/*
 * Turns applications, documents, web hits and history entries into one common item record, and
 * that record into JSON. Each builder fills just the fields its source knows; optionals left unset
 * come out as null in the payload. Ids are a kind prefix plus the bundle identifier, path or
 * address, except for history items, which bring their own.
 */
#include "app/search/SearchResultItem.h"

#include "foundation/webview/ParsedURL.h"

namespace qvt {

namespace {

constexpr std::string_view kWebSearchFallbackPrefix = "https://www.google.com/search?q=";

JSONValue orNull(const std::optional<std::string>& value) {
    return value ? JSONValue(*value) : JSONValue();
}

// The last segment, with trailing slashes dropped first: "/a/notes/" gives "notes". The loop stops
// at one character, so "/" is cut at its own slash and gives an empty string.
std::string lastPathComponent(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    auto slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

}  // namespace

JSONValue::Object searchResultItemPayload(const SearchResultItemPayload& item) {
    return {{"id", item.id},
            {"kind", item.kind},
            {"title", item.title},
            {"subtitle", orNull(item.subtitle)},
            {"bundleId", orNull(item.bundleId)},
            {"path", orNull(item.path)},
            {"url", orNull(item.url)},
            {"settingsTab", orNull(item.settingsTab)},
            {"settingsAnchor", orNull(item.settingsAnchor)},
            {"icon", orNull(item.iconBase64)},
            {"timestamp", item.timestampMs ? JSONValue(*item.timestampMs) : JSONValue()}};
}

JSONValue::Array searchResultItemsPayload(const std::vector<SearchResultItemPayload>& items) {
    JSONValue::Array array;
    array.reserve(items.size());
    for (const auto& item : items) array.emplace_back(searchResultItemPayload(item));
    return array;
}

// The path doubles as the subtitle, and the id has the form the opener derives from a bundle
// identifier, so both name the same history entry.
SearchResultItemPayload appItem(const SearchApplication& application) {
    SearchResultItemPayload item;
    item.id = "app:" + application.bundleIdentifier;
    item.kind = "app";
    item.title = application.name;
    item.subtitle = application.path;
    item.bundleId = application.bundleIdentifier;
    item.path = application.path;
    item.iconBase64 = application.iconBase64;
    return item;
}

SearchResultItemPayload documentItem(const DocumentSearchHit& hit) {
    SearchResultItemPayload item;
    item.id = "document:" + hit.path;
    item.kind = "document";
    // A hit without a name is titled by its file: "/a/report.pdf" shows as "report.pdf".
    item.title = hit.name.empty() ? lastPathComponent(hit.path) : hit.name;
    item.subtitle = hit.path;
    item.path = hit.path;
    item.iconBase64 = hit.iconBase64;
    item.timestampMs = hit.timestampMs;
    return item;
}

SearchResultItemPayload webItem(const WebSearchHit& hit) {
    SearchResultItemPayload item;
    item.id = "web:" + hit.url;
    item.kind = "web";
    item.title = hit.title;
    item.url = hit.url;
    return item;
}

SearchResultItemPayload historyItem(const SearchHistoryEntry& entry) {
    SearchResultItemPayload item;
    item.id = entry.id;
    item.kind = entry.kind;
    item.title = entry.title;
    // A web entry's stored subtitle is left out, as opening a web result does not keep one either.
    if (entry.kind != "web") item.subtitle = entry.subtitle;
    item.bundleId = entry.bundleId;
    item.path = entry.path;
    item.url = entry.url;
    item.settingsTab = entry.settingsTab;
    item.settingsAnchor = entry.settingsAnchor;
    item.iconBase64 = entry.iconBase64;
    item.timestampMs = entry.lastOpenedMs;
    return item;
}

std::string webSearchFallbackURL(std::string_view query) {
    return std::string(kWebSearchFallbackPrefix) + percentEncodeQueryValue(query);
}

SearchResultItemPayload webSearchFallbackItem(std::string_view query) {
    SearchResultItemPayload item;
    item.url = webSearchFallbackURL(query);
    // The address must be set first, since the id is built by dereferencing it. For "c++" the id
    // ends in "c%2B%2B" while the title stays "c++".
    item.id = "web:" + *item.url;
    item.kind = "web";
    item.title = std::string(query);
    return item;
}

}  // namespace qvt
