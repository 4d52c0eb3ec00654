/*
 * Serves bundle reads from a per-path map, validated on each call by a fresh modification time, so
 * a hit still costs a file-system query but no bundle read.
 */
#include "taskbar/apps/CachedBundles.h"

namespace qvt {

std::optional<std::int64_t> CachedBundles::stamp(const std::string& path) const {
    if (auto time = files_.modificationTime(path + "/Contents/Info.plist")) return time;
    return files_.modificationTime(path);
}

std::optional<BundleInfo> CachedBundles::bundleAt(const std::string& path) const {
    // Taken before the read: if the bundle changes in between, the entry carries the older time
    // and the next call reads again.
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
    // A failed read is kept as well, so an unreadable bundle is not retried until its time
    // changes.
    entries_[path] = Entry{*time, info};
    return info;
}

std::size_t CachedBundles::uncachedReads() const {
    std::lock_guard lock(mutex_);
    return uncachedReads_;
}

bool isApplicationBundleOf(const Bundles& bundles, const std::string& path,
                           const std::string& bundleIdentifier) {
    if (path.empty() || path.front() != '/' || !hasApplicationExtension(path)) return false;
    auto bundle = bundles.bundleAt(path);
    return bundle && bundle->identifier == bundleIdentifier;
}

}  // namespace qvt
