// TrayLayout: the order of the tray's icons as the user left it, split between the tray itself and
// its overflow popup, in the JSON form kept under "tray.layout".
//
//   auto layout = decodeTrayLayout(R"({"visibleOrder":["a"],"overflowOrder":["b","c"]})");
//   std::string text = encodeTrayLayout(*layout);   // compact JSON, the same two keys
//
// Both keys are required and hold arrays of strings; anything else fails to decode. Plain values
// and functions; no thread affinity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace qvt {

struct TrayLayout {
    std::vector<std::string> visibleOrder;   // bundle identifiers shown in the tray, in order
    std::vector<std::string> overflowOrder;  // bundle identifiers in the overflow popup, in order

    bool isEmpty() const { return visibleOrder.empty() && overflowOrder.empty(); }
    bool operator==(const TrayLayout&) const = default;
};

// Errors: "invalid_json" for text that is not JSON; "invalid_layout" for JSON of another shape.
Result<TrayLayout> decodeTrayLayout(std::string_view text);
// Errors: "invalid_value" for an identifier that is not UTF-8.
Result<std::string> encodeTrayLayout(const TrayLayout& layout);

}  // namespace qvt
