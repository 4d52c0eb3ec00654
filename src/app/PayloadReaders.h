// PayloadReaders: reading typed values out of a bridge request's payload.
//
//   auto path = requireString(call.payload, "path");
//   if (!path) return call.fail(path.error());        // {"invalid_payload", "Missing path"}
//
// The readers answer the bridge's one rule for unusable input: a payload that is absent, a key that
// is absent, or a value of the wrong JSON type is the error "invalid_payload" with the message
// "Missing " followed by the key. Values are never coerced: the string "true" and the number 1 are
// not true.
//
// Plain functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

using Payload = std::optional<JSONValue::Object>;

// {"invalid_payload", "Missing <key>"}.
Error missingKey(std::string_view key);

// The value under the key, of any JSON type (null included).
Result<JSONValue> requireValue(const Payload& payload, std::string_view key);
Result<std::string> requireString(const Payload& payload, std::string_view key);
Result<bool> requireBool(const Payload& payload, std::string_view key);

}  // namespace qvt
