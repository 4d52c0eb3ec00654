// SimBundles: the simulated Mac's bundles, starting with the running application's own.
#pragma once

#include <map>
#include <mutex>

#include "platform/Bundle.h"

namespace qvt::sim {

class SimBundles final : public Bundles {
public:
    SimBundles();

    BundleInfo mainBundle() const override {
        std::lock_guard lock(mutex_);
        return main_;
    }
    std::optional<BundleInfo> bundleAt(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        auto it = bundles_.find(path);
        if (it == bundles_.end()) return std::nullopt;
        return it->second;
    }

    // ---- test controls ----
    void setMainBundle(BundleInfo info) {
        std::lock_guard lock(mutex_);
        main_ = std::move(info);
    }
    void addBundle(BundleInfo info) {
        std::lock_guard lock(mutex_);
        auto path = info.path;
        bundles_[path] = std::move(info);
    }

private:
    mutable std::mutex mutex_;
    BundleInfo main_;
    std::map<std::string, BundleInfo> bundles_;
};

inline SimBundles::SimBundles() {
    main_.path = "/Applications/Quorvantile.app";
    main_.identifier = "com.quorvantile.macos";
    main_.resourcePath = "/Applications/Quorvantile.app/Contents/Resources";
    main_.infoDictionary = PlistValue::dictionary({
        {"CFBundleIdentifier", "com.quorvantile.macos"},
        {"CFBundleShortVersionString", "1.0.0"},
        {"CFBundleVersion", "1"},
    });
}

}  // namespace qvt::sim
