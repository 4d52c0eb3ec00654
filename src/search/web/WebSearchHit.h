// WebSearchHit: one web result, its plain-text title and its absolute http(s) link.
#pragma once

#include <string>

namespace qvt {

struct WebSearchHit {
    std::string title;
    std::string url;

    bool operator==(const WebSearchHit&) const = default;
};

}  // namespace qvt
