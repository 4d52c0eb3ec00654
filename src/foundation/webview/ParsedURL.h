// ParsedURL: a URL split into its parts, with the percent-encoding of each part left as it came.
//
//   auto url = ParsedURL::parse("quorvantile://webui/index.html?v=1#/start");
//   url->host;      // "webui"
//   url->path;      // "/index.html" (still encoded: decode it once, where it is used)
//   url->fragment;  // "/start"
//
// Only the generic syntax is checked (a scheme, then the rest); parts are not validated further.
// A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvt {

struct ParsedURL {
    std::string scheme;                   // lower-cased
    std::optional<std::string> host;      // the authority, when the URL has "//"
    std::string path;                     // raw, percent-encoded as in the text
    std::optional<std::string> query;     // after "?", raw
    std::optional<std::string> fragment;  // after "#", raw

    // Nothing when the text has no valid scheme or holds characters no URL may hold (controls,
    // blanks).
    static std::optional<ParsedURL> parse(std::string_view text);

    bool operator==(const ParsedURL&) const = default;
};

// Decodes every "%XY" once. Nothing when a "%" is not followed by two hex digits or when the
// result is not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

// Encodes a query value: everything but unreserved characters becomes "%XY".
std::string percentEncodeQueryValue(std::string_view text);

}  // namespace qvt
