/*
 * Turns the Dock's stored tiles into pins. Each tile is resolved to a path, from its URL text if
 * it has one and otherwise by looking up its identifier, then filtered to absolute application
 * bundle paths and matched to an identifier. The URL helpers reject malformed text by returning
 * nothing, which drops that tile and leaves the rest of the list intact.
 */
#include "taskbar/apps/DockPersistentApps.h"

#include <cctype>
#include <set>

#include "taskbar/apps/CachedBundles.h"

namespace qvt {

namespace {

// The scheme of a URL text, when it begins with one ("file" of "file:///...").
std::optional<std::string_view> schemeOf(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    // A scheme starts with a letter, so a plain path such as "/Applications/A:B.app" is not
    // mistaken for a URL despite its colon.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = text[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return text.substr(0, colon);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the percent sign: "%2" at the end fails, while
        // "%20" passes and gives 2 * 16 + 0 = 32, a space.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        char decoded = static_cast<char>(high * 16 + low);
        // A decoded NUL is refused, since it would cut the path short wherever it is passed on as
        // a C string.
        if (decoded == '\0') return std::nullopt;
        out += decoded;
        i += 2;
    }
    return out;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> fileURLPath(std::string_view url) {
    std::string_view rest = url.substr(url.find(':') + 1);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    // The query and fragment are cut before decoding, so an escaped "%23" survives as a "#" inside
    // a file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    auto path = percentDecoded(rest);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return withoutTrailingSlash(std::move(*path));
}

// The location of one tile, or nothing when it has none that is a file.
std::optional<std::string> tileLocation(const PlistValue& tileData,
                                        const std::optional<std::string>& tileIdentifier,
                                        const Workspace& workspace) {
    // A URL text settles the matter even when it yields no path: a tile pointing to another scheme
    // is not looked up by its identifier.
    if (const PlistValue* fileData = tileData.find("file-data"); fileData && fileData->asDictionary()) {
        if (const PlistValue* url = fileData->find("_CFURLString"); url && url->asString())
            return dockLocationPath(*url->asString());
    }
    if (tileIdentifier) return workspace.pathForApplication(*tileIdentifier);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> dockLocationPath(std::string_view location) {
    auto scheme = schemeOf(location);
    if (!scheme) {
        if (location.empty()) return std::nullopt;
        return withoutTrailingSlash(std::string(location));
    }
    std::string lower;
    for (char c : *scheme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "file") return std::nullopt;
    return fileURLPath(location);
}

DockPinnedApps readDockPersistentApps(const Preferences& preferences, const Workspace& workspace,
                                      const Bundles& bundles) {
    DockPinnedApps result;
    auto list = preferences.value(kDockPreferencesDomain, kDockPersistentAppsKey);
    if (!list || !list->asArray()) return result;
    // Set before the tiles are examined, so a list that is empty or has no usable tile still
    // counts as read.
    result.wasRead = true;
    std::set<std::string> taken;
    for (const PlistValue& tile : *list->asArray()) {
        const PlistValue* tileData = tile.find("tile-data");
        if (!tileData || !tileData->asDictionary()) continue;
        std::optional<std::string> tileIdentifier;
        if (const PlistValue* id = tileData->find("bundle-identifier"); id && id->asString())
            tileIdentifier = *id->asString();
        auto path = tileLocation(*tileData, tileIdentifier, workspace);
        if (!path || path->front() != '/' || !hasApplicationExtension(*path)) continue;
        std::optional<std::string> identifier;
        // The identifier in the bundle itself takes precedence; the tile's own is the fallback
        // when the bundle cannot be read.
        if (auto bundle = bundles.bundleAt(*path)) identifier = bundle->identifier;
        if (!identifier) identifier = tileIdentifier;
        // The insertion comes last in the condition, so only a tile that passed the other tests
        // claims its identifier. A later tile with the same one is dropped, even at another path.
        if (!identifier || identifier->empty() || !taken.insert(*identifier).second) continue;
        result.pins.push_back(PinnedApp{*identifier, *path});
    }
    return result;
}

}  // namespace qvt
