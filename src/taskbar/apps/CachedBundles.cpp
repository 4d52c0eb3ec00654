#include "taskbar/apps/CachedBundles.h"

#include <algorithm>
#include <cctype>

namespace qvt {

std::optional<std::int64_t> CachedBundles::stamp(const std::string& path) const {
    if (auto time = files_.modificationTime(path + "/Contents/Info.plist")) return time;
    return files_.modificationTime(path);
}

std::optional<BundleInfo> CachedBundles::bundleAt(const std::string& path) const {
    auto time = stamp(path);
    std::lock_guard lock(mutex_);
    if (!time) {
        entries_.erase(path);
        return std::nullopt;
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.modificationTime == *time) return it->second.info;
    ++uncachedReads_;
    auto info = bundles_.bundleAt(path);
    if (entries_.size() >= capacity) entries_.clear();
    entries_[path] = Entry{*time, info};
    return info;
}

std::size_t CachedBundles::uncachedReads() const {
    std::lock_guard lock(mutex_);
    return uncachedReads_;
}

bool hasApplicationExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= 4) return false;
    std::string_view extension = name.substr(name.size() - 4);
    return std::equal(extension.begin(), extension.end(), ".app",
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool isApplicationBundleOf(const Bundles& bundles, const std::string& path,
                           const std::string& bundleIdentifier) {
    if (path.empty() || path.front() != '/' || !hasApplicationExtension(path)) return false;
    auto bundle = bundles.bundleAt(path);
    return bundle && bundle->identifier == bundleIdentifier;
}

}  // namespace qvt
