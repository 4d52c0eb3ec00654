/*
 * Builds a Spotlight query from typed words and turns its hits into start menu entries. The query
 * text joins one fixed application clause with a clause per word, each word stripped of pattern
 * characters before it is quoted. The search then runs the query synchronously and walks the hits
 * in order, dropping unsuitable ones, until enough are kept or the scan cap is reached.
 */
#include "taskbar/start/StartAppSpotlight.h"

#include "platform/ApplicationBundlePath.h"
#include <algorithm>
#include <cctype>
#include <set>

#include "foundation/encoding/UnicodeText.h"
#include "taskbar/start/StartAppText.h"

namespace qvt {

namespace {

constexpr std::string_view kApplicationClause = "(kMDItemContentTypeTree == 'com.apple.application-bundle')";

// Backslashes are doubled before quotes are escaped, so the backslash put before a quote is never
// doubled into one that would leave the quote bare.
std::string escapedWord(std::string_view word) {
    std::string out;
    // One pass over the input means added backslashes are never read again: it*'s becomes it\'s.
    for (char c : word) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\'') {
            out += "\\'";
        } else if (c != '*' && c != '?') {
            out += c;
        }
    }
    return out;
}

std::string wordClause(const std::string& word) {
    return "((kMDItemDisplayName == '*" + word + "*'cd) || (kMDItemFSName == '*" + word +
           "*'cd) || (kMDItemCFBundleIdentifier == '*" + word + "*'cd))";
}

bool containsBundleContents(std::string_view path) {
    std::string lowered(path);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // UTF-8 bytes can be where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "/Applications/A.app/Contents/B.app" matches, while "/Applications/A.app" does not, having
    // nothing after its extension.
    return lowered.find(".app/contents/") != std::string::npos;
}

}  // namespace

std::string spotlightPredicate(std::string_view query) {
    auto words = splitOnWhitespace(query);
    std::string predicate(kApplicationClause);
    // Words past the cap are ignored, so they no longer narrow the result.
    for (std::size_t i = 0; i < words.size() && i < kSpotlightMaxWords; ++i)
        predicate += " && " + wordClause(escapedWord(words[i]));
    return predicate;
}

std::vector<TaskbarApp> searchSpotlightApps(const SpotlightAppSearchPorts& ports, std::string_view query,
                                            std::int64_t limit) {
    auto trimmed = trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty()) return {};
    // Clamping comes before the cast, since a negative limit would otherwise become a huge
    // unsigned count.
    auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, kSpotlightMaxApps));
    auto spotlight = ports.metadata.createQuery(spotlightPredicate(trimmed));
    if (!spotlight) return {};
    spotlight->setSearchScopes({MetadataScope::computerIndexed()});
    if (!spotlight->execute()) return {};
    std::vector<TaskbarApp> apps;
    std::set<std::string> taken;
    auto scanned = std::min(spotlight->resultCount(), kSpotlightMaxResultsScanned);
    for (std::size_t i = 0; i < scanned && apps.size() < wanted; ++i) {
        auto path = spotlight->stringAttribute(i, kMDItemPath);
        if (!path || !hasApplicationExtension(*path) || containsBundleContents(*path)) continue;
        auto identifier = spotlight->stringAttribute(i, kMDItemCFBundleIdentifier);
        // The bundle itself is read only when Spotlight holds no identifier for the hit.
        if (!identifier) {
            if (auto bundle = ports.bundles.bundleAt(*path)) identifier = bundle->identifier;
        }
        // The insert stands last so that only acceptable identifiers are recorded; of several
        // copies, the first one reached wins.
        if (!identifier || *identifier == ports.ownIdentifier || !taken.insert(*identifier).second) continue;
        std::string icon = ports.iconCache ? ports.iconCache->iconBase64(*path) : std::string();
        apps.push_back({*identifier, applicationBundleStem(*path), *path, std::move(icon)});
    }
    return apps;
}

}  // namespace qvt
