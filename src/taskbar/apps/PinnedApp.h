// PinnedApp: one application pinned to the taskbar, and the stored form of the pin list.
//
//   auto decoded = decodePinnedApps(bytes);          // [{"bundleIdentifier":...,"path":...}, ...]
//   if (decoded && decoded->skippedElements == 0) use(decoded->pins);
//   auto text = encodePinnedApps(pins);              // compact JSON, as the store writes it
//
// The stored form is the UTF-8 JSON text of an array of objects with the keys "bundleIdentifier"
// and "path"; other keys are ignored and key order does not matter. Lists written by other
// versions load as far as they can: an element without a usable "path" keeps its identifier (the
// application is then found by identifier), and an element without a usable identifier is skipped
// and counted, so the caller can keep the original text aside.
// Plain values and functions; no thread affinity.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace qvt {

struct PinnedApp {
    std::string bundleIdentifier;
    // The application bundle (the ".app" folder) as last resolved; empty when not known yet.
    std::string path;

    bool operator==(const PinnedApp&) const = default;
};

struct DecodedPinnedApps {
    std::vector<PinnedApp> pins;
    // Elements that were not pins (no identifier, or not an object).
    std::size_t skippedElements = 0;
};

// Errors: "invalid_json" (not JSON text), "invalid_pins" (JSON, but not an array).
Result<DecodedPinnedApps> decodePinnedApps(std::string_view text);
// Errors: "invalid_value" (text that is not UTF-8).
Result<std::string> encodePinnedApps(const std::vector<PinnedApp>& pins);

}  // namespace qvt
