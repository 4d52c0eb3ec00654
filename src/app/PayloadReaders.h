// PayloadReaders: reading typed values out of a bridge request's payload, and writing rectangles back.
//
//   auto path = requireString(call.payload, "path");
//   if (!path) return call.fail(path.error());        // {"invalid_payload", "Missing path"}
//   if (auto anchor = parseRect(call.payload, "anchor")) place(*anchor);
//
// The `require…` readers answer the bridge's one rule for unusable input: a payload that is absent,
// a key that is absent, or a value of the wrong JSON type is the error "invalid_payload" with the
// message "Missing " followed by the key. Values are never coerced: the string "4" is not a number
// and the number 1 is not true. The `parse…` readers never fail; a value that does not fit is
// simply absent.
//
// Rectangles and sizes are taken as sent (points in the web view, origin at the top left) and must
// have finite coordinates and a width and height above 0.
//
// Plain functions; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/windows/WindowCase.h"
#include "platform/Geometry.h"
#include "platform/Result.h"
#include "platform/Screens.h"

namespace qvt {

using Payload = std::optional<JSONValue::Object>;

// {"invalid_payload", "Missing <key>"}.
Error missingKey(std::string_view key);

// The value under the key, of any JSON type (null included).
Result<JSONValue> requireValue(const Payload& payload, std::string_view key);
Result<std::string> requireString(const Payload& payload, std::string_view key);
// A finite JSON number.
Result<double> requireNumber(const Payload& payload, std::string_view key);
Result<bool> requireBool(const Payload& payload, std::string_view key);
// A panel kind under "window", given as one of the twelve raw values exactly.
Result<WindowCase> requireWindowCase(const Payload& payload);

// The rectangle {"x", "y", "width", "height"} under the key.
std::optional<Rect> parseRect(const Payload& payload, std::string_view key);
// The size {"width", "height"} under "size".
std::optional<Size> parseSize(const Payload& payload);
// {"x", "y", "width", "height"}.
JSONValue::Object rectPayload(const Rect& rect);

// The display number of a screen ("NSScreenNumber" of its device description); nothing when there is
// no screen or the screen carries no usable number.
std::optional<std::uint32_t> displayIdOfScreen(const std::optional<Screen>& screen);

}  // namespace qvt
