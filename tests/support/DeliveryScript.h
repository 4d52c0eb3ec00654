// Reads back a script the bridge delivered to a web view, so tests compare the event's detail as JSON
// rather than as text that depends on member order.
//
//   auto delivered = test::readDeliveryScript(view->evaluatedScripts.back());
//   EXPECT_EQ(delivered->eventName, "qvt:event");
//   EXPECT_TRUE(delivered->detail == expected);
//
// The reader is strict: anything but the exact shape, or an escape the bridge never writes, or an
// apostrophe that would end the string literal early, gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"

namespace qvt::test {

struct DeliveredScript {
    std::string eventName;
    std::string jsonText;  // after undoing the script-literal escaping
    JSONValue detail;
};

inline std::optional<std::string> unescapeJavaScriptLiteral(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '\n' || c == '\r') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case '\'': out += '\''; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'u':
                if (text.substr(i, 5) == "u2028") {
                    out += "\u2028";
                } else if (text.substr(i, 5) == "u2029") {
                    out += "\u2029";
                } else {
                    return std::nullopt;
                }
                i += 4;
                break;
            default: return std::nullopt;
        }
    }
    return out;
}

inline std::optional<DeliveredScript> readDeliveryScript(std::string_view script) {
    constexpr std::string_view kStart = "window.dispatchEvent(new CustomEvent('";
    constexpr std::string_view kMiddle = "', { detail: JSON.parse('";
    constexpr std::string_view kEnd = "') }));";
    if (!script.starts_with(kStart) || !script.ends_with(kEnd)) return std::nullopt;
    script.remove_prefix(kStart.size());
    script.remove_suffix(kEnd.size());
    std::size_t middle = script.find(kMiddle);
    if (middle == std::string_view::npos) return std::nullopt;
    std::string eventName(script.substr(0, middle));
    auto json = unescapeJavaScriptLiteral(script.substr(middle + kMiddle.size()));
    if (!json) return std::nullopt;
    auto detail = JSONValue::decode(*json);
    if (!detail) return std::nullopt;
    return DeliveredScript{std::move(eventName), std::move(*json), std::move(detail).value()};
}

}  // namespace qvt::test
