/*
 * Turns a query into the first page of the provider's index matches, starting at offset 0.
 */
#include "taskbar/start/ApplicationSearch.h"

#include <string>

#include "search/SearchText.h"

namespace qvt {

ApplicationSearchResult searchApplications(const StartAppProvider& provider, std::string_view query,
                                           std::int64_t limit) {
    auto trimmed = trimmingWhitespaceAndNewlines(query);
    // The provider matches every entry for an empty needle, so a blank query must return before
    // reaching it.
    if (trimmed.empty()) return {.isIndexing = provider.isIndexing()};
    auto page = provider.search(trimmed, 0, limit);
    return {std::move(page.apps), page.total, page.isIndexing};
}

}  // namespace qvt
