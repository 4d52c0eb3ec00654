/*
 * Looks up request headers by linear scan and returns a copy of the value.
 */
#include "platform/Network.h"

#include <algorithm>
#include <cctype>

namespace qvt {

std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    auto sameName = [&](const HTTPHeader& h) {
        // Giving both ends makes names of unequal length differ, so "Accept" never matches
        // "Accept-Language".
        return std::equal(h.name.begin(), h.name.end(), name.begin(), name.end(), [](char a, char b) {
            // Without the casts, a negative char would make tolower undefined.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    auto found = std::find_if(headers.begin(), headers.end(), sameName);
    if (found == headers.end()) return std::nullopt;
    return found->value;
}

}  // namespace qvt
