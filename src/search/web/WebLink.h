// WebLink: the few URL facts the result parsers need, read leniently from a link's text as the
// platform's URL parser reads it.
//
//   isWebLink("HTTPS://example.com/a b");      // true: an http(s) scheme is what counts
//   hostOf("https://user@Example.com:8080/");  // "Example.com"
//   queryItemValue("https://x/l/?uddg=a%2Fb&rut=1", "uddg");   // "a/b" (decoded once)
//
// Plain functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// The scheme lower-cased, when the text begins with a valid one ("letter (letter|digit|+|-|.)*:").
std::optional<std::string> schemeOf(std::string_view link);

// True when the link's scheme is exactly "http" or "https" and it holds no control characters.
bool isWebLink(std::string_view link);

// The host of a link with an authority ("//"), without user information or port; nothing when
// there is none or it is empty.
std::optional<std::string> hostOf(std::string_view link);

// The path of a link (after the authority, before "?" or "#"), as it stands.
std::string pathOf(std::string_view link);

// The value of the first query item of that name (names compared after decoding), decoded once.
// Nothing when there is no such item, when it has no "=", or when its value does not decode.
std::optional<std::string> queryItemValue(std::string_view link, std::string_view name);

}  // namespace qvt
