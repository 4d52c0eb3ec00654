// Text made safe for the inside of a single-quoted JavaScript string literal, as the bridge builds
// its delivery scripts.
//
//   std::string script = "f('";
//   appendScriptLiteralEscaped(script, jsonText);   // one pass, written straight onto `script`
//   script += "')";
//
// Six characters could end or break such a literal and are replaced, each on its own: backslash by
// two backslashes, apostrophe by backslash apostrophe, line feed by \n, carriage return by \r, and
// U+2028 and U+2029 by \u2028 and \u2029. The backslashes the replacements add are never doubled
// again, so the result equals replacing the six one after another, backslashes first. Every other
// byte is copied as it is, bytes that are not UTF-8 included. Plain functions; no thread affinity.
#pragma once

#include <string>
#include <string_view>

namespace qvt {

void appendScriptLiteralEscaped(std::string& out, std::string_view text);

}  // namespace qvt
