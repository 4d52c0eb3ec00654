// CachedBundles: bundle reads kept per path for as long as the bundle's Info.plist is unchanged.
//
//   CachedBundles bundles(platform.bundles, platform.fileSystem);
//   auto info = bundles.bundleAt("/Applications/Safari.app");   // read once, then from memory
//
// The taskbar asks for the same few bundles on every change of the window or application list, so
// each read is kept with the modification time of the bundle's Info.plist (of the folder when it
// has none) and reused while that time is the same; an updated, replaced or removed bundle is read
// afresh. The cache forgets everything once it holds `capacity` bundles, which a desktop never
// reaches in practice. Thread affinity: any thread; a lock guards the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ApplicationBundlePath.h"

#include "platform/Bundle.h"
#include "platform/FileSystem.h"

namespace qvt {

class CachedBundles final : public Bundles {
public:
    static constexpr std::size_t capacity = 1024;

    CachedBundles(Bundles& bundles, FileSystem& fileSystem) : bundles_(bundles), files_(fileSystem) {}

    BundleInfo mainBundle() const override { return bundles_.mainBundle(); }
    std::optional<BundleInfo> bundleAt(const std::string& path) const override;
    std::optional<std::string> pathForResource(const BundleInfo& bundle,
                                               const std::string& fileName) const override {
        return bundles_.pathForResource(bundle, fileName);
    }

    // How many reads reached the underlying bundles (for tests).
    std::size_t uncachedReads() const;

private:
    struct Entry {
        std::int64_t modificationTime;
        std::optional<BundleInfo> info;
    };
    std::optional<std::int64_t> stamp(const std::string& path) const;

    Bundles& bundles_;
    FileSystem& files_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Entry> entries_;
    mutable std::size_t uncachedReads_ = 0;
};

// True when the path is an absolute path to an application bundle (a folder whose name ends in
// ".app", in any letter case) whose identifier is `bundleIdentifier`.
bool isApplicationBundleOf(const Bundles& bundles, const std::string& path,
                           const std::string& bundleIdentifier);

}  // namespace qvt
