/*
 * Finds the parts of a link by searching its text, without building a URL object. schemeOf decides
 * whether a link is absolute, and isWebLink, hostOf and pathOf rest on that answer; queryItemValue
 * works on links without a scheme too. Only query items are percent-decoded.
 */
#include "search/web/WebLink.h"

#include <algorithm>
#include <cctype>

#include "foundation/webview/ParsedURL.h"

namespace qvt {

namespace {

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The text after "scheme:", or nothing.
std::optional<std::string_view> afterScheme(std::string_view link) {
    // A scheme implies a colon, so the find below cannot miss.
    if (!schemeOf(link)) return std::nullopt;
    return link.substr(link.find(':') + 1);
}

// `rest` must begin with "//"; both callers check this before they call.
std::string_view authorityOf(std::string_view rest) {
    rest.remove_prefix(2);
    return rest.substr(0, rest.find_first_of("/?#"));
}

std::string_view withoutQueryAndFragment(std::string_view text) {
    return text.substr(0, text.find_first_of("?#"));
}

}  // namespace

std::optional<std::string> schemeOf(std::string_view link) {
    auto colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(link[0]))) return std::nullopt;
    std::string_view scheme = link.substr(0, colon);
    // A slash is no scheme character, so "a/b:c" has no scheme, whereas "localhost:80" has the
    // scheme "localhost".
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter)) return std::nullopt;
    std::string lowered(scheme);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool isWebLink(std::string_view link) {
    auto scheme = schemeOf(link);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return false;
    return std::none_of(link.begin(), link.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::optional<std::string> hostOf(std::string_view link) {
    auto rest = afterScheme(link);
    if (!rest || rest->substr(0, 2) != "//") return std::nullopt;
    std::string_view authority = authorityOf(*rest);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    // An IPv6 address holds colons itself, so the port is cut after the bracket: "[::1]:80" gives
    // "[::1]".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        host = close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::string pathOf(std::string_view link) {
    auto rest = afterScheme(link);
    // Without a scheme the text up to "?" or "#" is the path, even when it begins with "//".
    if (!rest) return std::string(withoutQueryAndFragment(link));
    std::string_view text = *rest;
    // For "//x/l/?q" this drops the two slashes and "x", leaving "/l/?q".
    if (text.substr(0, 2) == "//") text.remove_prefix(2 + authorityOf(text).size());
    return std::string(withoutQueryAndFragment(text));
}

std::optional<std::string> queryItemValue(std::string_view link, std::string_view name) {
    auto question = link.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = link.substr(question + 1);
    query = query.substr(0, query.find('#'));
    for (;;) {
        auto amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        auto equals = item.find('=');
        // An item without "=" is all name, since substr takes npos as "to the end". A name that
        // does not decode is passed over.
        auto itemName = removingPercentEncoding(item.substr(0, equals));
        if (itemName && *itemName == name) {
            // The first item of that name decides, even without a value: "a&a=1" asked for "a"
            // gives nothing.
            if (equals == std::string_view::npos) return std::nullopt;
            return removingPercentEncoding(item.substr(equals + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace qvt
