// DocumentSearchHit: one document a document search found.
#pragma once

#include <optional>
#include <string>

namespace qvt {

struct DocumentSearchHit {
    std::string name;
    std::string path;
    std::optional<std::string> iconBase64;
    // The modification time, in milliseconds since 1970.
    std::optional<double> timestampMs;

    bool operator==(const DocumentSearchHit&) const = default;
};

}  // namespace qvt
