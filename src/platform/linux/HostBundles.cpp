#include "platform/linux/HostBundles.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/plist/PlistCodec.h"

namespace qvt::host {

namespace {

namespace fs = std::filesystem;

std::string currentExecutable() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The "X.app" folder of an executable at "X.app/Contents/MacOS/<name>".
std::optional<fs::path> enclosingBundle(const fs::path& executable) {
    fs::path macOS = executable.parent_path();
    fs::path contents = macOS.parent_path();
    fs::path bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") {
        return std::nullopt;
    }
    return bundle;
}

BundleInfo openBundle(const std::string& path) {
    BundleInfo info;
    info.path = path;
    info.resourcePath = path + "/Contents/Resources";
    if (auto plist = PlistCodec::readFile(path + "/Contents/Info.plist"); plist && plist->asDictionary()) {
        info.infoDictionary = std::move(*plist);
    }
    info.identifier = info.infoString("CFBundleIdentifier");
    return info;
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
    main_.resourcePath = main_.path;
    main_.infoDictionary = PlistValue::dictionary();
}

std::optional<BundleInfo> HostBundles::bundleAt(const std::string& path) const {
    std::error_code error;
    if (path.empty() || !fs::is_directory(path, error)) return std::nullopt;
    return openBundle(path);
}

std::optional<std::string> HostBundles::pathForResource(const BundleInfo& bundle,
                                                        const std::string& fileName) const {
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::error_code error;
    auto direct = bundle.resourcePath + "/" + fileName;
    if (fs::is_regular_file(direct, error)) return direct;
    // Localisation folders, Base and English first, then the rest in name order.
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(bundle.resourcePath, error)) {
        if (entry.path().extension() == ".lproj") folders.push_back(entry.path().filename().string());
    }
    auto rank = [](const std::string& name) { return name == "Base.lproj" ? 0 : name == "en.lproj" ? 1 : 2; };
    std::sort(folders.begin(), folders.end(),
              [&](const auto& a, const auto& b) { return std::pair(rank(a), a) < std::pair(rank(b), b); });
    for (const auto& folder : folders) {
        auto candidate = bundle.resourcePath + "/" + folder + "/" + fileName;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace qvt::host
