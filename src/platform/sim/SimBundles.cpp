/*
 * Answers bundle lookups from two sources: descriptions registered in memory, and folders on disk
 * whose Info.plist is read and decoded on each call. The mutex covers only the in-memory
 * descriptions, so disk reads happen outside it.
 */
#include "platform/sim/SimBundles.h"

#include <filesystem>

#include "platform/plist/BundleFolder.h"
#include "platform/plist/PlistCodec.h"

namespace qvt::sim {

namespace fs = std::filesystem;

SimBundles::SimBundles(const SimFileSystem& files) : files_(files) {
    main_.path = "/Applications/Quorvantile.app";
    main_.identifier = "com.quorvantile.macos";
    main_.resourcePath = "/Applications/Quorvantile.app/Contents/Resources";
    main_.infoDictionary = PlistValue::dictionary({
        {"CFBundleIdentifier", "com.quorvantile.macos"},
        {"CFBundleShortVersionString", "1.0.0"},
        {"CFBundleVersion", "1"},
    });
}

BundleInfo SimBundles::mainBundle() const {
    std::lock_guard lock(mutex_);
    return main_;
}

void SimBundles::setMainBundle(BundleInfo info) {
    std::lock_guard lock(mutex_);
    main_ = std::move(info);
}

void SimBundles::addBundle(BundleInfo info) {
    std::lock_guard lock(mutex_);
    auto path = info.path;
    // Keyed by the exact path text, so adding the same path again replaces the earlier bundle, and
    // a lookup with a trailing slash does not match one added without it.
    bundles_[path] = std::move(info);
}

std::optional<BundleInfo> SimBundles::bundleAt(const std::string& path) const {
    {
        std::lock_guard lock(mutex_);
        auto it = bundles_.find(path);
        if (it != bundles_.end()) return it->second;
    }
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; it simply counts
    // as no bundle.
    if (!fs::is_directory(path, error)) return std::nullopt;
    auto bytes = files_.readFile(path + "/Contents/Info.plist");
    // A folder without a readable plist is still passed to describe, together with the read error.
    if (!bytes) return BundleFolder::describe(path, bytes.error());
    // The view borrows the bytes, which must stay alive until decode has finished.
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return BundleFolder::describe(path, PlistCodec::decode(text));
}

std::optional<std::string> SimBundles::pathForResource(const BundleInfo& bundle,
                                                       const std::string& fileName) const {
    return BundleFolder::findResource(bundle.resourcePath, fileName);
}

}  // namespace qvt::sim
