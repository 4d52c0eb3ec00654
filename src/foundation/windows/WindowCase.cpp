/*
 * Converts window kinds to and from their text names, for plain strings and for JSON. One table
 * holds the names, and both directions go through rawValue, so they cannot disagree.
 */
#include "foundation/windows/WindowCase.h"

#include <string>

namespace qvt {

namespace {

// Indexed by ordinal, so the order must match the enum; a swapped pair would still compile and
// misname both kinds.
constexpr std::array<std::string_view, kWindowCaseCount> kRawValues = {
    "taskbar", "taskbarAppWindows", "taskbarOverflow", "start",
    "search",  "calendar",          "quickSettings",   "language",
    "tray",    "notifications",     "securityDialog",  "settings",
};

}  // namespace

std::string_view rawValue(WindowCase windowCase) {
    // There is no range check: the argument must be one of the declared cases.
    return kRawValues[static_cast<std::size_t>(windowCase)];
}

std::optional<WindowCase> windowCaseFromRawValue(std::string_view text) {
    for (WindowCase windowCase : kAllWindowCases) {
        if (rawValue(windowCase) == text) return windowCase;
    }
    return std::nullopt;
}

JSONValue toJSON(WindowCase windowCase) {
    return JSONValue(rawValue(windowCase));
}

Result<WindowCase> windowCaseFromJSON(const JSONValue& value) {
    // A null pointer means the value is not a string, which gets its own message, apart from an
    // unknown name.
    const std::string* text = value.asString();
    if (!text) return makeError("invalid_value", "A window kind must be a string");
    if (auto windowCase = windowCaseFromRawValue(*text)) return *windowCase;
    return makeError("invalid_value", "Unknown window kind: " + *text);
}

}  // namespace qvt
