// Bundle: facts about application bundles, starting with the running application's own.
//
//   auto info = platform.bundles.mainBundle();
//   about.version = info.infoString("CFBundleShortVersionString").value_or("0.0");
//   if (auto app = bundles.bundleAt("/Applications/Safari.app"))
//       auto icon = bundles.pathForResource(*app, "AppIcon.icns");
//
// A bundle is a folder ("Name.app/Contents/Info.plist", "Contents/Resources/..."); its Info.plist
// is read when the bundle is opened. Thread affinity: any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/PlistValue.h"

namespace qvt {

struct BundleInfo {
    std::string path;                          // the bundle folder ("/Applications/Safari.app")
    std::optional<std::string> identifier;     // CFBundleIdentifier
    std::optional<PlistValue> infoDictionary;  // the whole Info.plist, when it could be read
    std::string resourcePath;                  // Contents/Resources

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

    // The bundle at a path, or nothing when no bundle is there. A folder without a readable
    // Info.plist still opens as a bundle, with no info dictionary (as NSBundle does).
    virtual std::optional<BundleInfo> bundleAt(const std::string& path) const = 0;

    // The path of the bundle's resource with exactly this file name, looked up as the platform
    // does (the resource folder, then its localisation folders), or nothing when it has none.
    virtual std::optional<std::string> pathForResource(const BundleInfo& bundle,
                                                       const std::string& fileName) const = 0;
};

}  // namespace qvt
