/*
 * Derives a bundle's paths and identifier from its folder and decoded Info.plist, and finds
 * resource files by exact name, first in the resource folder itself and then in its ".lproj"
 * folders.
 */
#include "platform/plist/BundleFolder.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace qvt::BundleFolder {

namespace fs = std::filesystem;

BundleInfo describe(const std::string& path, Result<PlistValue> infoPlist) {
    BundleInfo info;
    info.path = path;
    info.resourcePath = path + "/Contents/Resources";
    if (infoPlist && infoPlist->asDictionary()) info.infoDictionary = std::move(*infoPlist);
    // Read through `info`, so the dictionary has to be in place first.
    info.identifier = info.infoString("CFBundleIdentifier");
    return info;
}

std::optional<std::string> findResource(const std::string& resourcePath, const std::string& fileName) {
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos) {
        return std::nullopt;
    }
    // With an error code, a missing or unreadable folder gives an empty listing instead of an
    // exception.
    std::error_code error;
    auto direct = resourcePath + "/" + fileName;
    if (fs::is_regular_file(direct, error)) return direct;
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(resourcePath, error)) {
        if (entry.path().extension() == ".lproj") folders.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the folders are sorted by rank and then name: "de.lproj",
    // "en.lproj", "Base.lproj" are searched as Base, en, de.
    auto rank = [](const std::string& name) { return name == "Base.lproj" ? 0 : name == "en.lproj" ? 1 : 2; };
    std::sort(folders.begin(), folders.end(),
              [&](const auto& a, const auto& b) { return std::pair(rank(a), a) < std::pair(rank(b), b); });
    for (const auto& folder : folders) {
        auto candidate = resourcePath + "/" + folder + "/" + fileName;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace qvt::BundleFolder
