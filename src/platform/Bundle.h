// Bundle: facts about application bundles, starting with the running application's own.
//
//   auto info = platform.bundles.mainBundle();
//   about.version = info.infoString("CFBundleShortVersionString").value_or("0.0");
//
// Thread affinity: any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/PlistValue.h"

namespace qvt {

struct BundleInfo {
    std::string path;                       // the bundle folder ("/Applications/Safari.app")
    std::optional<std::string> identifier;  // CFBundleIdentifier
    std::optional<PlistValue> infoDictionary;  // the whole Info.plist, when it could be read
    std::string resourcePath;               // Contents/Resources

    // A string entry of the Info.plist, or nothing when absent or not a string.
    std::optional<std::string> infoString(const std::string& key) const {
        if (!infoDictionary) return std::nullopt;
        if (auto* v = infoDictionary->find(key)) {
            if (auto* s = v->asString()) return *s;
        }
        return std::nullopt;
    }
};

class Bundles {
public:
    virtual ~Bundles() = default;

    // The running application's bundle.
    virtual BundleInfo mainBundle() const = 0;

    // The bundle at a path, or nothing when no bundle is there.
    virtual std::optional<BundleInfo> bundleAt(const std::string& path) const = 0;
};

}  // namespace qvt
