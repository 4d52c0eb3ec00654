// NotificationText: the small text rules of the notification list: content keys that match a
// banner to its database record, ids and their parse-back into a record, time labels.
//
//   auto key = NotificationText::contentKey(item);       // "com.apple.mail|alice|lunch?"
//   auto bytes = NotificationText::parseHex("0a1b");     // {0x0a, 0x1b}
//   bool label = NotificationText::isTimeLabel("5 min ago");
//
// Lower-casing is the full, locale-independent Unicode mapping; white space is the platform's
// "white space and newlines" set. Plain functions; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notifications/NotificationItem.h"

namespace qvt {

class NotificationText {
public:
    static constexpr std::size_t kMaxContentKeyLength = 512;

    static std::string lowercased(std::string_view text);
    // Trimmed, lower-cased, inner runs of white space made one space; "_" when nothing is left.
    static std::string normalise(std::string_view text);
    // application|title|body, at most 512 grapheme clusters.
    static std::string contentKey(const NotificationItem& item);
    // The first `count` grapheme clusters of the text.
    static std::string prefixClusters(std::string_view text, std::size_t count);
    static std::size_t clusterCount(std::string_view text);

    // Lower-case hexadecimal, two digits per byte.
    static std::string hex(const std::uint8_t* bytes, std::size_t count);
    // Even, non-empty hexadecimal text (either case, trimmed) to its bytes.
    static std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);
    // "rec_" + decimal, or bare decimal, with an optional sign; nothing on any other text or overflow.
    static std::optional<std::int64_t> parseRecordNumber(std::string_view text);
    // The first `bytes` bytes of SHA-256 of the text, in lower-case hexadecimal.
    static std::string sha256Prefix(std::string_view text, std::size_t bytes);

    // "12:45", "5m", "5 min ago", "now", "today", "yesterday" and the like.
    static bool isTimeLabel(std::string_view text);
};

}  // namespace qvt
