/*
 * Picks a version string out of feed text by searching for a name instead of parsing the XML, and
 * orders two version strings by their numbers. For a lookup, firstValueOf tries each occurrence of
 * a name through valueAfterName until one yields an acceptable value. Comparison shares nothing
 * with that path: both strings become lists of numbers, compared position by position.
 */
#include "platform/AppcastFeed.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qvt {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// An empty or overlong value is refused, not shortened, so the caller's search moves on to the
// next occurrence.
std::optional<std::string> boundedValue(std::string_view value) {
    if (value.empty() || value.size() > AppcastFeed::kMaxVersionLength) return std::nullopt;
    return std::string(value);
}

// The value after a name at `at`: ="value" or >value< (surrounding white space allowed in both).
std::optional<std::string> valueAfterName(std::string_view text, std::size_t at) {
    at = skipSpace(text, at);
    if (at >= text.size()) return std::nullopt;
    if (text[at] == '=') {
        at = skipSpace(text, at + 1);
        if (at >= text.size() || text[at] != '"') return std::nullopt;
        // Only a bounded stretch is searched, so many unclosed values cannot make the pass quadratic.
        const std::string_view rest = text.substr(at + 1, AppcastFeed::kMaxVersionLength + 1);
        const std::size_t close = rest.find('"');
        if (close == std::string_view::npos) return std::nullopt;
        return boundedValue(rest.substr(0, close));
    }
    if (text[at] != '>') return std::nullopt;
    at = skipSpace(text, at + 1);
    // One character beyond the maximum is scanned, so a value of exactly 64 characters still meets
    // its '<' before the limit, while one of 65 runs into it.
    const std::size_t limit = std::min(text.size(), at + AppcastFeed::kMaxVersionLength + 1);
    std::size_t end = at;
    while (end < limit && text[end] != '<' && !isSpace(text[end])) ++end;
    if (end == limit && end < text.size()) return std::nullopt;
    const std::size_t next = skipSpace(text, end);
    if (next >= text.size() || text[next] != '<') return std::nullopt;
    return boundedValue(text.substr(at, end - at));
}

std::optional<std::string> firstValueOf(std::string_view text, std::string_view name) {
    // A closing tag also matches the name and '>', but when '<' or white space and then '<'
    // follows, its value is empty and the search continues.
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        if (auto value = valueAfterName(text, at + name.size())) return value;
    }
    return std::nullopt;
}

long saturatingAppend(long current, int digit) {
    constexpr long kMax = std::numeric_limits<long>::max();
    // Tested before multiplying, because signed overflow is undefined behaviour.
    if (current > (kMax - digit) / 10) return kMax;
    return current * 10 + digit;
}

std::vector<long> versionParts(std::string_view text) {
    std::vector<long> parts;
    long current = 0;
    bool inNumber = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current = saturatingAppend(current, c - '0');
            inNumber = true;
        } else if (c == '.') {
            parts.push_back(current);
            current = 0;
            inNumber = false;
        } else {
            break;
        }
    }
    // A trailing dot adds no part, and text without a leading number still gives one: "1.2b3"
    // becomes {1, 2}, "1." becomes {1}, "1..2" becomes {1, 0, 2} and "beta" becomes {0}.
    if (inNumber || parts.empty()) parts.push_back(current);
    return parts;
}

}  // namespace

std::optional<std::string> AppcastFeed::latestVersion(std::string_view body) {
    if (auto shortVersion = firstValueOf(body, "sparkle:shortVersionString")) return shortVersion;
    return firstValueOf(body, "sparkle:version");
}

int AppcastFeed::compareVersions(std::string_view a, std::string_view b) {
    const std::vector<long> left = versionParts(a);
    const std::vector<long> right = versionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const long l = i < left.size() ? left[i] : 0;
        const long r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

}  // namespace qvt
