// StartAppSpotlight: the start menu's application search through Spotlight, for applications
// anywhere in the computer's index.
//
//   auto text = spotlightPredicate("safari");
//   // (kMDItemContentTypeTree == 'com.apple.application-bundle') && ((kMDItemDisplayName ==
//   //  '*safari*'cd) || (kMDItemFSName == '*safari*'cd) || (kMDItemCFBundleIdentifier == '*safari*'cd))
//   auto apps = searchSpotlightApps({metadata, bundles, icons, ownIdentifier}, "safari", 20);
//
// Every word of the query (at most six) must occur, ignoring case and diacritics, in the display
// name, the file name or the bundle identifier. Inside a word a backslash is doubled and a single
// quote escaped, so neither can end the quoted pattern; "*" and "?" are taken out, so a word never
// becomes a wildcard of its own.
//
// `searchSpotlightApps` blocks while Spotlight gathers: call it off the main queue. It touches no
// shared state but the icon cache, which guards itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "platform/Bundle.h"
#include "platform/Metadata.h"
#include "taskbar/apps/TaskbarApp.h"

namespace qvt {

inline constexpr std::size_t kSpotlightMaxWords = 6;
inline constexpr std::size_t kSpotlightMaxResultsScanned = 600;
inline constexpr std::int64_t kSpotlightMaxApps = 60;

// The query text for applications matching every word of `query`.
std::string spotlightPredicate(std::string_view query);

struct SpotlightAppSearchPorts {
    Metadata& metadata;
    const Bundles& bundles;
    std::shared_ptr<AppIconCache> iconCache;
    std::string ownIdentifier;  // the running program's bundle identifier, never listed
};

// Up to `limit` (clamped to 1 ... 60) applications, one per bundle identifier, in Spotlight's order;
// nothing for a blank query or a query Spotlight cannot run. An application inside another
// application's bundle is left out. The name is the bundle's file name without ".app".
std::vector<TaskbarApp> searchSpotlightApps(const SpotlightAppSearchPorts& ports, std::string_view query,
                                            std::int64_t limit);

}  // namespace qvt
