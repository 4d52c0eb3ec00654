// Unicode white space as the platform's "white space and newlines" character set counts it: the
// space separators, the line and paragraph separators, tab, the line breaks U+000A to U+000D and
// NEL (U+0085).
//
//   auto title = trimWhitespaceAndNewlines("  Inbox\n");   // "Inbox"
//
// Text that is not well-formed UTF-8 is trimmed only of the well-formed characters at its ends.
// Plain functions; no thread affinity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvt {

bool isWhitespaceOrNewline(char32_t c);

// The text without white space and newlines at either end.
std::string trimWhitespaceAndNewlines(std::string_view text);
// The same, as a view into the text.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

// The pieces of the text between runs of white space and newlines, empty pieces left out, in order.
std::vector<std::string> splitOnWhitespace(std::string_view text);

}  // namespace qvt
