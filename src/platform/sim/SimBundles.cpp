#include "platform/sim/SimBundles.h"

#include <algorithm>
#include <filesystem>
#include <vector>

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
    bundles_[path] = std::move(info);
}

std::optional<BundleInfo> SimBundles::bundleAt(const std::string& path) const {
    {
        std::lock_guard lock(mutex_);
        auto it = bundles_.find(path);
        if (it != bundles_.end()) return it->second;
    }
    std::error_code error;
    if (!fs::is_directory(path, error)) return std::nullopt;
    BundleInfo info;
    info.path = path;
    info.resourcePath = path + "/Contents/Resources";
    if (auto bytes = files_.readFile(path + "/Contents/Info.plist")) {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (auto plist = PlistCodec::decode(text); plist && plist->asDictionary())
            info.infoDictionary = std::move(*plist);
    }
    info.identifier = info.infoString("CFBundleIdentifier");
    return info;
}

std::optional<std::string> SimBundles::pathForResource(const BundleInfo& bundle,
                                                       const std::string& fileName) const {
    if (fileName.empty() || fileName.find('/') != std::string::npos) return std::nullopt;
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

}  // namespace qvt::sim
