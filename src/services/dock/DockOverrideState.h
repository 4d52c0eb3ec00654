// DockOverrideState: the Dock's preferences as they were before the taskbar took the Dock over,
// saved so that a later run can put them back even after a crash.
//
// Stored under the user-defaults key "quorvantile.dock.overrideState" as data holding the UTF-8
// JSON text of one object whose keys are the field names. Optional fields are written only when
// present; a stored record without "originalAutohideKeyWasPresent" reads as if it were true.
// A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>

#include "foundation/json/JSONValue.h"
#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

inline constexpr std::string_view kDockOverrideStateKey = "quorvantile.dock.overrideState";

struct DockOverrideState {
    bool originalAutohide = false;
    bool originalAutohideKeyWasPresent = true;
    std::optional<double> originalAutohideDelay;
    std::optional<bool> originalAutohideDelayKeyWasPresent;
    std::optional<std::string> originalOrientation;
    std::optional<bool> originalOrientationKeyWasPresent;
    // True when the delay was stored as an integer, so that it is put back as one rather than as
    // a real; absent (false) for a real and in records written before this field existed.
    std::optional<bool> originalAutohideDelayIsInteger;

    bool operator==(const DockOverrideState&) const = default;

    // The value to write back for "autohide-delay", in the type it had.
    std::optional<PlistValue> originalAutohideDelayValue() const;

    JSONValue::Object toJSON() const;
    // Errors: "invalid_record" when a field has the wrong type or "originalAutohide" is missing.
    static Result<DockOverrideState> fromJSON(const JSONValue::Object& object);

    // The stored form: UTF-8 JSON text as data. Errors: "invalid_value" for a non-finite delay.
    Result<PlistValue> encode() const;
    // Errors: "invalid_record" when the value is not data or its text is not a record.
    static Result<DockOverrideState> decode(const PlistValue& stored);
};

}  // namespace qvt
