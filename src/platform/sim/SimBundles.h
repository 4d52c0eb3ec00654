// SimBundles: the simulated Mac's bundles: the running application's own, and the bundle folders
// on the simulated disk ("Name.app/Contents/Info.plist", "Contents/Resources/...").
//
//   auto path = mac.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
//   auto safari = mac.bundles.bundleAt(*path);   // read from the folder, through SimFileSystem
#pragma once

#include <map>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/sim/SimFileSystem.h"

namespace qvt::sim {

class SimBundles final : public Bundles {
public:
    explicit SimBundles(const SimFileSystem& files);

    BundleInfo mainBundle() const override;
    std::optional<BundleInfo> bundleAt(const std::string& path) const override;
    std::optional<std::string> pathForResource(const BundleInfo& bundle,
                                               const std::string& fileName) const override;

    // ---- test controls ----
    void setMainBundle(BundleInfo info);
    // A bundle known without files on the disk; it takes precedence over a folder at its path.
    void addBundle(BundleInfo info);

private:
    const SimFileSystem& files_;
    mutable std::mutex mutex_;
    BundleInfo main_;
    std::map<std::string, BundleInfo> bundles_;
};

}  // namespace qvt::sim
