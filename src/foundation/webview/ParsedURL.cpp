/*
 * Splits URL text into parts, and decodes or encodes percent escapes. parse cuts the text up by
 * its delimiters and copies the pieces out still encoded, so a caller passes a part through
 * removingPercentEncoding itself. Failure is an empty optional, and no state is kept between
 * calls.
 */
#include "foundation/webview/ParsedURL.h"

#include <cctype>

#include "foundation/encoding/UTF8.h"

namespace qvt {

namespace {

bool isSchemeChar(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<ParsedURL> ParsedURL::parse(std::string_view text) {
    for (char c : text) {
        // The cast keeps bytes from 0x80 up out of this test; as a signed char they would be
        // negative and count as controls.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    ParsedURL url;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(text[i], i == 0)) return std::nullopt;
        url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    std::string_view rest = text.substr(colon + 1);

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        url.host = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    url.path = std::string(rest);
    return url;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must exist: "%4" stops here (0 + 2 >= 2), while "%41" goes on and gives "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as in "%C3%A9".
    if (!isValidUTF8(decoded)) return std::nullopt;
    return decoded;
}

std::string percentEncodeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        // Unsigned, so that the shift below yields an index from 0 to 15 for bytes above 0x7F too.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[u >> 4];
            encoded += kHex[u & 0xF];
        }
    }
    return encoded;
}

}  // namespace qvt
