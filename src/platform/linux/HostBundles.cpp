/*
 * Works out the main bundle from an executable path at construction and keeps its description.
 * That bundle and those looked up later are described the same way, from the folder path and the
 * property list inside it.
 */
#include "platform/linux/HostBundles.h"

#include "platform/ApplicationBundlePath.h"
#include <filesystem>
#include <utility>

#include "platform/plist/BundleFolder.h"
#include "platform/plist/PlistCodec.h"

namespace qvt::host {

namespace {

namespace fs = std::filesystem;

std::string currentExecutable() {
    std::error_code error;
    // With an error code the call does not throw; a failed read gives an empty path, which then
    // matches no bundle.
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The "X.app" folder of an executable at "X.app/Contents/MacOS/<name>".
std::optional<fs::path> enclosingBundle(const fs::path& executable) {
    // Three steps up: "/opt/X.app/Contents/MacOS/run" gives "MacOS", "Contents" and "X.app", and
    // all three names must fit.
    fs::path macOS = executable.parent_path();
    fs::path contents = macOS.parent_path();
    fs::path bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || !isApplicationBundleName(bundle.filename().string())) {
        return std::nullopt;
    }
    return bundle;
}

BundleInfo openBundle(const std::string& path) {
    return BundleFolder::describe(path, PlistCodec::readFile(path + "/Contents/Info.plist"));
}

}  // namespace

HostBundles::HostBundles() : HostBundles(currentExecutable()) {}

HostBundles::HostBundles(const std::string& executablePath) {
    fs::path executable(executablePath);
    if (auto bundle = enclosingBundle(executable)) {
        main_ = openBundle(bundle->string());
        return;
    }
    main_.path = executable.parent_path().string();
    // Resources are looked for beside the executable.
    main_.resourcePath = main_.path;
    main_.infoDictionary = PlistValue::dictionary();
}

std::optional<BundleInfo> HostBundles::bundleAt(const std::string& path) const {
    std::error_code error;
    // A path that cannot be examined counts as no bundle instead of throwing. Any folder passes,
    // whatever its name.
    if (path.empty() || !fs::is_directory(path, error)) return std::nullopt;
    return openBundle(path);
}

std::optional<std::string> HostBundles::pathForResource(const BundleInfo& bundle,
                                                        const std::string& fileName) const {
    return BundleFolder::findResource(bundle.resourcePath, fileName);
}

}  // namespace qvt::host
