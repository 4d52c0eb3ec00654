// SearchQueryRequest: the payload of "search.query" read into its normalised form.
//
//   auto request = SearchQueryRequest::read(call.payload);
//   if (request.isQueryEmpty()) ...            // missing, or blank after trimming
//   request.limit;                             // 1...60, for the fill and the final cut
//   request.rawLimit;                          // at least 1, uncapped, for the per-source caps
//
// Nothing in the payload is required: a missing key or one of another JSON type takes its default
// (no query, no category, limit 20). A limit that is not finite or lies beyond the signed 64-bit
// range is no usable number either and takes the default. Plain value; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/json/JSONValue.h"

namespace qvt {

struct SearchQueryRequest {
    static constexpr std::int64_t kDefaultLimit = 20;
    static constexpr int kMaxLimit = 60;

    // Trimmed of white space and line breaks; case kept.
    std::optional<std::string> query;
    // Trimmed and lower-cased.
    std::optional<std::string> category;
    std::int64_t rawLimit = kDefaultLimit;
    int limit = static_cast<int>(kDefaultLimit);

    static SearchQueryRequest read(const std::optional<JSONValue::Object>& payload);

    bool isQueryEmpty() const { return !query || query->empty(); }
    // The query as the sources report it back: the empty string when there was none.
    std::string queryText() const { return query.value_or(std::string()); }
};

}  // namespace qvt
