// StartAppText: the text rules of the start menu's index: the containment test its name search
// uses and the splitting of a query into words for Spotlight.
//
//   auto key = foldedForContainment("Safari");            // once per indexed name
//   if (foldedContains(key, foldedForContainment("SAF"))) ...
//   auto words = splitOnWhitespace("  two  words ");      // {"two", "words"}
//
// Containment ignores letter case (full Unicode case folding) and treats canonically equivalent
// spellings (a precomposed "é" and "e" with a combining accent) as the same text; accents still
// count. Texts are UTF-8. Plain functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {

// The text in the form `foldedContains` compares: case-folded and canonically composed.
std::string foldedForContainment(std::string_view text);

// True when `needle` occurs in `haystack`, both already folded. An empty needle occurs everywhere.
inline bool foldedContains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

}  // namespace qvt
