// UnicodeText: the Unicode text rules that search, the Start menu and the taskbar share, done with
// ICU as the platform's string functions do them.
//
//   auto key = lowercased(trimmingWhitespaceAndNewlines("  Foo Bar "));   // "foo bar"
//   if (localizedCaseInsensitiveCompare("apple", "Banana") < 0) ...
//
// Texts are UTF-8; ill-formed bytes are replaced by U+FFFD on the way through ICU. Plain functions,
// safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace qvt {

// Without the Unicode white space (line breaks included) at both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// Lower-cased by the Unicode default rules, independent of the user's locale.
std::string lowercased(std::string_view text);

// Negative, zero or positive as `a` sorts before, with or after `b` in the user's language, case
// ignored (accents still count).
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

}  // namespace qvt
