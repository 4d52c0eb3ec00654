/*
 * Reads the application's identity from its main bundle and turns it into JSON for display.
 */
#include "foundation/settings/AboutSnapshot.h"

#include "platform/Bundle.h"

namespace qvt {

AboutSnapshot AboutSnapshot::current(const Bundles& bundles) {
    const BundleInfo main = bundles.mainBundle();
    AboutSnapshot about;
    // Each entry falls back on its own, so a missing version still leaves the real build and
    // identifier.
    about.version = main.infoString("CFBundleShortVersionString").value_or(kFallbackVersion);
    about.build = main.infoString("CFBundleVersion").value_or(kFallbackBuild);
    about.bundleId = main.identifier.value_or(kFallbackBundleId);
    return about;
}

JSONValue::Object AboutSnapshot::toJSON() const {
    return {{"version", version}, {"build", build}, {"bundleId", bundleId}};
}

}  // namespace qvt
