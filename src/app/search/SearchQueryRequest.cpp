/*
 * Turns an untyped request payload into a SearchQueryRequest that needs no further checks.
 * Unusable values give way to defaults, so reading never reports an error.
 */
#include "app/search/SearchQueryRequest.h"

#include <algorithm>
#include <cmath>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

// Null stands for both a missing payload and a missing key. The pointer refers into the payload,
// so it is valid only as long as that is.
const JSONValue* member(const std::optional<JSONValue::Object>& payload, std::string_view key) {
    if (!payload) return nullptr;
    auto it = payload->find(key);
    return it == payload->end() ? nullptr : &it->second;
}

// Fractions are cut towards zero: 7.9 gives 7 and -0.5 gives 0. The range is checked before the
// cast, which would otherwise be undefined behaviour.
std::int64_t readLimit(const JSONValue* value) {
    if (!value) return SearchQueryRequest::kDefaultLimit;
    auto number = value->asNumber();
    if (!number || !std::isfinite(*number)) return SearchQueryRequest::kDefaultLimit;
    const double truncated = std::trunc(*number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) {
        return SearchQueryRequest::kDefaultLimit;
    }
    return static_cast<std::int64_t>(truncated);
}

}  // namespace

SearchQueryRequest SearchQueryRequest::read(const std::optional<JSONValue::Object>& payload) {
    SearchQueryRequest request;
    if (const JSONValue* query = member(payload, "query"); query && query->asString()) {
        request.query = trimmingWhitespaceAndNewlines(*query->asString());
    }
    if (const JSONValue* category = member(payload, "category"); category && category->asString()) {
        request.category = lowercased(trimmingWhitespaceAndNewlines(*category->asString()));
    }
    const std::int64_t limit = readLimit(member(payload, "limit"));
    // Raised to 1 first, then capped: -5 gives 1 for both limits, 500 gives 500 raw and 60 capped.
    request.rawLimit = std::max<std::int64_t>(limit, 1);
    request.limit = static_cast<int>(std::min<std::int64_t>(request.rawLimit, kMaxLimit));
    return request;
}

}  // namespace qvt
