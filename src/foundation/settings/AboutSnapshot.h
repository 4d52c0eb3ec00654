// AboutSnapshot: the version, build and bundle identifier of the running application, as the
// settings panel shows them.
//
//   auto about = AboutSnapshot::current(platform.bundles);   // {"1.0.0", "1", "com.quorvantile.macos"}
//
// Read from the main bundle at the moment of the call; an entry that is missing or not a string
// gives its fallback. A plain value; no thread affinity.
#pragma once

#include <string>

#include "foundation/json/JSONValue.h"

namespace qvt {

class Bundles;

struct AboutSnapshot {
    static constexpr const char* kFallbackVersion = "0.0";
    static constexpr const char* kFallbackBuild = "0";
    static constexpr const char* kFallbackBundleId = "com.quorvantile.macos";

    std::string version = kFallbackVersion;
    std::string build = kFallbackBuild;
    std::string bundleId = kFallbackBundleId;

    bool operator==(const AboutSnapshot&) const = default;

    static AboutSnapshot current(const Bundles& bundles);

    // {"version", "build", "bundleId"}.
    JSONValue::Object toJSON() const;
};

}  // namespace qvt
