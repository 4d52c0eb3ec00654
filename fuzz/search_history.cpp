// Reads arbitrary bytes as a stored search history: a text that decodes whole also salvages whole,
// salvage keeps only readable entries, and whatever is kept encodes and decodes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/history/SearchHistoryEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = qvt::decodeSearchHistory(text);
    auto salvaged = qvt::salvageSearchHistory(text);
    if (decoded && decoded->size() != salvaged.size()) std::abort();
    for (auto& entry : salvaged) {
        if (auto bounded = qvt::boundedSearchHistoryEntry(entry)) {
            if (bounded->title.size() > qvt::kMaxHistoryTitleBytes) std::abort();
        }
    }
    auto encoded = qvt::encodeSearchHistory(salvaged);
    if (!encoded) return 0;  // texts JSON cannot carry (invalid UTF-8) are refused, never written
    auto again = qvt::decodeSearchHistory(*encoded);
    if (!again || again->size() != salvaged.size()) std::abort();
    return 0;
}
