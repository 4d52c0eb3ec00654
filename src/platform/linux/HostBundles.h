// HostBundles: application bundles on the host's disk, laid out as on the Mac.
//
//   host::HostBundles bundles;      // the main bundle from this process's executable
//   auto about = bundles.mainBundle().infoString("CFBundleShortVersionString");
//
// The main bundle is "X.app" when the executable is "X.app/Contents/MacOS/<name>" (as the build
// lays out Quorvantile.app); its Info.plist ("Contents/Info.plist", binary or XML) is read once,
// when the object is made. An executable outside a bundle gets its own folder as the bundle, with
// an empty info dictionary and no identifier, so callers fall back to their defaults.
// `bundleAt` reads "<path>/Contents/Info.plist" on every call. Property lists go through
// PlistCodec, so hostile files are refused. Thread affinity: any thread.
#pragma once

#include <string>

#include "platform/Bundle.h"

namespace qvt::host {

class HostBundles final : public Bundles {
public:
    // The executable of this process (/proc/self/exe).
    HostBundles();
    explicit HostBundles(const std::string& executablePath);

    BundleInfo mainBundle() const override { return main_; }
    std::optional<BundleInfo> bundleAt(const std::string& path) const override;
    std::optional<std::string> pathForResource(const BundleInfo& bundle,
                                               const std::string& fileName) const override;

private:
    BundleInfo main_;
};

}  // namespace qvt::host
