// WindowCase: the twelve kinds of window that host the web application.
//
//   auto kind = windowCaseFromRawValue("quickSettings");   // WindowCase::quickSettings
//   std::string label{rawValue(WindowCase::taskbar)};      // "taskbar"
//
// The raw value is the panel's name everywhere outside the native code: in bridge requests and
// events, in routes ("#/" + raw value) and in log labels. Raw values match exactly, case included.
// A plain value; no thread affinity.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

enum class WindowCase {
    taskbar,
    taskbarAppWindows,
    taskbarOverflow,
    start,
    search,
    calendar,
    quickSettings,
    language,
    tray,
    notifications,
    securityDialog,
    settings,
};

inline constexpr std::size_t kWindowCaseCount = 12;

// Every case, in ordinal order.
inline constexpr std::array<WindowCase, kWindowCaseCount> kAllWindowCases = {
    WindowCase::taskbar, WindowCase::taskbarAppWindows, WindowCase::taskbarOverflow, WindowCase::start,
    WindowCase::search,  WindowCase::calendar,          WindowCase::quickSettings,   WindowCase::language,
    WindowCase::tray,    WindowCase::notifications,     WindowCase::securityDialog,  WindowCase::settings,
};

std::string_view rawValue(WindowCase windowCase);

// The case whose raw value is exactly `text`, or nothing.
std::optional<WindowCase> windowCaseFromRawValue(std::string_view text);

// A case travels in JSON as its raw-value string.
JSONValue toJSON(WindowCase windowCase);
// Errors: "invalid_value" when the value is not a string or not one of the twelve raw values.
Result<WindowCase> windowCaseFromJSON(const JSONValue& value);

}  // namespace qvt
