// HTMLText: the text of an HTML fragment and the value of an attribute, as a browser reads them.
//
//   htmlToText("Fish &amp; <b>Chips</b>");          // "Fish & Chips"
//   decodeAttributeValue("/a?x=1&amp;y=2");         // "/a?x=1&y=2"
//
// Both go through a real HTML parser (gumbo), so every named and numeric character reference is
// decoded as the HTML standard has it and markup is dropped; the content of script and style
// elements is not text. Plain functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace qvt {

// The text content of the fragment, markup dropped and references decoded.
std::string htmlToText(std::string_view fragment);

// An attribute value as it stands between double quotes (it holds none), references decoded.
std::string decodeAttributeValue(std::string_view rawValue);

}  // namespace qvt
