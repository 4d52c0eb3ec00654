/*
 * Writes thumbnail URLs and reads them back into a window number and a size. Reading goes from the
 * cheapest test to the most detailed: the raw scheme prefix, the parsed scheme and host, the
 * number in the path, then the query items. The first step that fails ends the parse with nothing,
 * so a caller gets a whole target or none. The functions share no state.
 */
#include "taskbar/thumbnails/ThumbnailURL.h"

#include <fmt/format.h>

#include <charconv>
#include <utility>
#include <vector>

#include "foundation/webview/ParsedURL.h"

namespace qvt {

namespace {

// Only the ends are trimmed: "/4711/" becomes "4711", while "/47/11" becomes "47/11", which
// parseDecimalInteger then refuses because of the inner slash.
std::string_view trimSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // absent when the item has no "="
};

// The query's items in order, names and values percent-decoded; nothing when one cannot be decoded.
std::optional<std::vector<QueryItem>> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    while (true) {
        const std::size_t end = query.find('&');
        std::string_view piece = query.substr(0, end);
        const std::size_t equals = piece.find('=');
        // Splitting comes before decoding, so an encoded "&" or "=" stays part of its name or
        // value. The first "=" divides the piece: "a=b=c" has the value "b=c".
        auto name = removingPercentEncoding(piece.substr(0, equals));
        if (!name) return std::nullopt;
        QueryItem item{std::move(*name), std::nullopt};
        if (equals != std::string_view::npos) {
            item.value = removingPercentEncoding(piece.substr(equals + 1));
            if (!item.value) return std::nullopt;
        }
        items.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return items;
}

}  // namespace

std::string thumbnailURL(std::int64_t windowId, std::int64_t pixelWidth, std::int64_t pixelHeight,
                         std::int64_t revision) {
    return fmt::format("{}://{}/{}?w={}&h={}&v={}", kThumbnailURLScheme, kThumbnailURLHost, windowId,
                       pixelWidth, pixelHeight, revision);
}

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read with the sign so that the most negative value fits.
    std::string signedText = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    // from_chars accepts a leading "-" but no "+", which is why the sign was taken off above and
    // only the minus put back. A number beyond 64 bits comes back as an error, not as a wrapped
    // value.
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::optional<ThumbnailURLTarget> parseThumbnailURL(std::string_view url) {
    // The scheme must match exactly, case included (the parser lower-cases it).
    if (url.substr(0, kThumbnailURLScheme.size() + 1) != fmt::format("{}:", kThumbnailURLScheme))
        return std::nullopt;
    auto parsed = ParsedURL::parse(url);
    if (!parsed || parsed->scheme != kThumbnailURLScheme) return std::nullopt;
    if (!parsed->host || *parsed->host != kThumbnailURLHost) return std::nullopt;
    auto path = removingPercentEncoding(parsed->path);
    if (!path) return std::nullopt;
    auto windowId = parseDecimalInteger(trimSlashes(*path));
    if (!windowId) return std::nullopt;
    if (!parsed->query) return std::nullopt;
    auto items = queryItems(*parsed->query);
    if (!items || items->empty()) return std::nullopt;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    for (const QueryItem& item : *items) {
        // A later item of the same name replaces an earlier one, even when it is unreadable.
        std::optional<std::int64_t> value = item.value ? parseDecimalInteger(*item.value) : std::nullopt;
        // With "w=480&w=x" the width ends up empty and the URL is refused; with "w=480&w=640" it
        // is 640. Items with other names, "v" among them, are passed over.
        if (item.name == "w") width = value;
        if (item.name == "h") height = value;
    }
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    return ThumbnailURLTarget{*windowId, *width, *height};
}

}  // namespace qvt
