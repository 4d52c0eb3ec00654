// ApplicationSearch: the application results the search panel shows for a query, for the search
// orchestration to call.
//
//   apps->refreshIndexIfNeeded(onIndexBuilt);                    // first, as "start.apps" does
//   auto found = searchApplications(*apps, "term", 8);           // at once, on the main queue
//   if (found.isIndexing) ...                                    // more may follow the build
//   // Spotlight's wider search, off the main queue:
//   spotlightQueue->async([apps, query] { auto more = apps->searchSpotlight(query, 20); ... });
//
// Entries come ranked as the start menu lists them: by name (localized, ignoring case), matching
// the trimmed query in the name or else in the bundle identifier, ignoring case. A blank query has no
// application results here, unlike the start menu, which lists everything for one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "taskbar/apps/TaskbarApp.h"
#include "taskbar/start/StartAppProvider.h"

namespace qvt {

struct ApplicationSearchResult {
    std::vector<TaskbarApp> apps;  // at most the limit (clamped to 1 ... 200), best first
    std::size_t total = 0;         // every match in the index
    bool isIndexing = false;       // the index is still being built
};

// The first `limit` installed applications matching the query. Main queue only.
ApplicationSearchResult searchApplications(const StartAppProvider& provider, std::string_view query,
                                           std::int64_t limit);

}  // namespace qvt
