// The update of one settings field addressed by a dotted path ("taskbar.theme",
// "trackpad.middleClick.maxDurationMs"), with the value as it came over the bridge.
//
//   auto updated = applySettingsPathUpdate(payload, "taskbar.alignment", JSONValue("left"));
//   if (updated) payload = *updated;
//
// Every field of the document has exactly one path; paths match exactly (case-sensitive, no
// trimming). The value must be of the JSON case the field takes (no conversion: 1 is never true,
// "240" is never 240) and an enumeration value must be one of its raw strings. Errors:
// "unknown_setting" for a path that names no field, "invalid_value" for a value the field does not
// take. Pure; no thread affinity.
#pragma once

#include <string_view>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "foundation/settings/SettingsPayload.h"
#include "platform/Result.h"

namespace qvt {

// The payload with the one field changed, or why the change is refused.
Result<SettingsPayload> applySettingsPathUpdate(SettingsPayload payload, std::string_view path,
                                                const JSONValue& value);

// Every path an update accepts, in the order they are compared.
std::vector<std::string_view> settingsUpdatePaths();

}  // namespace qvt
