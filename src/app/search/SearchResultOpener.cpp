/*
 * Opens a picked search result and remembers it. The handler copies the shared fields from the
 * bridge payload, then hands over to the method for the kind, which checks its own fields,
 * performs the opening and answers the call. Those methods reach the history through one recording
 * step, and only after the opening succeeded. The history id is derived from what was opened, not
 * taken from the payload.
 */
#include "app/search/SearchResultOpener.h"

#include <filesystem>

#include "foundation/webview/ParsedURL.h"
#include "search/web/WebLink.h"

namespace qvt {

namespace {

// A missing payload, a missing key and a value that is not a string all count as absent, so
// callers test for one case.
std::optional<std::string> stringMember(const std::optional<JSONValue::Object>& payload,
                                        std::string_view key) {
    if (!payload) return std::nullopt;
    auto it = payload->find(key);
    if (it == payload->end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

// Normalising first resolves dots: "/a/b/../c" gives "c". A path ending in a slash has an empty
// filename, so "/" or "/a/b/" is returned whole.
std::string lastPathComponent(const std::string& path) {
    auto name = std::filesystem::path(path).lexically_normal().filename().string();
    return name.empty() ? path : name;
}

// A title for results sent without one. A settings result gets a fixed text; the others show their
// file name, address, bundle identifier or path. An empty return makes the caller drop the entry.
std::string derivedTitle(const SearchHistoryEntry& opened) {
    if (opened.kind == "document" || opened.kind == "finder")
        return lastPathComponent(opened.path.value_or(""));
    if (opened.kind == "web") return opened.url.value_or("");
    if (opened.kind == "settings") return "Settings";
    if (opened.kind == "app") return opened.bundleId ? *opened.bundleId : opened.path.value_or("");
    return {};
}

}  // namespace

SearchResultOpener::SearchResultOpener(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

BridgeResponse SearchResultOpener::handleSearchOpen(const BridgeCall& call) {
    auto kind = stringMember(call.payload, "kind");
    if (!kind) return call.fail("invalid_payload", "Missing kind");
    SearchHistoryEntry opened;
    opened.kind = *kind;
    opened.title = stringMember(call.payload, "title").value_or("");
    opened.subtitle = stringMember(call.payload, "subtitle");
    opened.iconBase64 = stringMember(call.payload, "icon");
    if (*kind == "app") return openApp(call, std::move(opened));
    if (*kind == "document" || *kind == "finder") return openPath(call, std::move(opened));
    if (*kind == "web") return openWeb(call, std::move(opened));
    if (*kind == "settings") return openSettings(call, std::move(opened));
    return call.fail("unsupported_kind", "Unsupported kind");
}

BridgeResponse SearchResultOpener::openApp(const BridgeCall& call, SearchHistoryEntry opened) {
    if (!dependencies_.activateApp) return call.fail("not_available", "Not available");
    // The activation gets the whole payload and its outcome is the answer either way; the fields
    // read afterwards serve the history only.
    ActionOutcome outcome = dependencies_.activateApp(call.payload);
    if (!outcome.ok()) return call.answer(std::move(outcome));
    opened.bundleId = stringMember(call.payload, "bundleId");
    opened.path = stringMember(call.payload, "path");
    record(std::move(opened));
    return call.answer(std::move(outcome));
}

BridgeResponse SearchResultOpener::openPath(const BridgeCall& call, SearchHistoryEntry opened) {
    auto path = stringMember(call.payload, "path");
    // Just a "finder" result may come without a path: it opens the Documents folder, or the home
    // directory when there is none. A "document" without one is rejected.
    if (!path && opened.kind == "finder") {
        path = dependencies_.documentsFolder ? dependencies_.documentsFolder() : std::nullopt;
        if (!path) path = dependencies_.fileSystem.homeDirectory();
    }
    if (!path) return call.fail("invalid_payload", "Missing path");
    // A relative path would be resolved against wherever this process happens to run.
    if (!std::filesystem::path(*path).is_absolute()) return call.fail("invalid_payload", "Invalid path");
    const bool isOpened =
        dependencies_.fileSystem.fileExists(*path) && dependencies_.workspace.openURL(fileURL(*path));
    if (!isOpened) {
        return call.fail("open_failed", "Could not open path",
                         JSONValue::Object{{"path", *path}, {"state", "open_failed"}});
    }
    opened.path = *path;
    record(std::move(opened));
    return call.succeed({{"path", *path}, {"state", "opened"}});
}

BridgeResponse SearchResultOpener::openWeb(const BridgeCall& call, SearchHistoryEntry opened) {
    auto url = stringMember(call.payload, "url");
    // Text that does not parse as an address is an invalid payload; one that parses but is no web
    // link gets "open_failed" below.
    if (!url || !ParsedURL::parse(*url)) return call.fail("invalid_payload", "Missing url");
    // Web results come from scraped pages: only ordinary web addresses are handed to the system,
    // never a script, file or application scheme.
    const bool isOpened = isWebLink(*url) && dependencies_.workspace.openURL(*url);
    if (!isOpened) {
        return call.fail("open_failed", "Could not open url",
                         JSONValue::Object{{"url", *url}, {"state", "open_failed"}});
    }
    opened.url = *url;
    opened.subtitle.reset();
    record(std::move(opened));
    return call.succeed({{"url", *url}, {"state", "opened"}});
}

BridgeResponse SearchResultOpener::openSettings(const BridgeCall& call, SearchHistoryEntry opened) {
    opened.settingsTab = stringMember(call.payload, "settingsTab");
    opened.settingsAnchor = stringMember(call.payload, "settingsAnchor");
    if (!dependencies_.showSettings()) {
        return call.fail("open_failed", "Could not open settings",
                         JSONValue::Object{{"state", "open_failed"}});
    }
    // Showing comes first, so a panel that could not be shown is not navigated. With neither tab
    // nor anchor there is nowhere to navigate to.
    if ((opened.settingsTab || opened.settingsAnchor) && dependencies_.navigateSettings) {
        dependencies_.navigateSettings(opened.settingsTab, opened.settingsAnchor);
    }
    record(std::move(opened));
    return call.succeed({{"state", "opened"}});
}

// Expects the fields the id is made of to be set already. An entry without an id, or without a
// title even after deriving one, is dropped silently; the caller's answer does not change.
void SearchResultOpener::record(SearchHistoryEntry opened) {
    auto id = historyId(opened);
    if (!id) return;
    opened.id = std::move(*id);
    if (opened.title.empty()) opened.title = derivedTitle(opened);
    if (opened.title.empty()) return;
    // The clock value is scaled by 1000, as the history counts in milliseconds: 12.5 becomes
    // 12500.
    dependencies_.history.record(opened, dependencies_.runtime.wallClockNow() * 1000.0);
}

std::optional<std::string> SearchResultOpener::historyId(const SearchHistoryEntry& opened) {
    if (opened.kind == "app") {
        if (opened.bundleId) return "app:" + *opened.bundleId;
        if (opened.path) return "app:" + *opened.path;
        return std::nullopt;
    }
    if (opened.kind == "document" || opened.kind == "finder") {
        if (!opened.path) return std::nullopt;
        return opened.kind + ":" + *opened.path;
    }
    if (opened.kind == "web") return opened.url ? std::optional("web:" + *opened.url) : std::nullopt;
    if (opened.kind == "settings") {
        // Missing parts become "root", so a tab without an anchor still has an id of its own: tab
        // "display" gives "settings:display:root".
        return "settings:" + opened.settingsTab.value_or("root") + ":" +
               opened.settingsAnchor.value_or("root");
    }
    return std::nullopt;
}

std::string SearchResultOpener::fileURL(const std::string& path) {
    std::string url = "file://";
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        url += percentEncodeQueryValue(std::string_view(path).substr(start, slash - start));
        if (slash == std::string::npos) break;
        url += '/';
        start = slash + 1;
    }
    return url;
}

}  // namespace qvt
