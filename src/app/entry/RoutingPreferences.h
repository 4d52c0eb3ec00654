// RoutingPreferences: one Preferences port over two stores, chosen by domain.
//
//   RoutingPreferences preferences(plistFiles, mac.preferences);
//   preferences.setValue(kStandardDefaultsDomain, "quorvantile.settings", ...);  // plist files
//   preferences.value("com.apple.dock", "autohide");                            // the simulated Mac
//
// The shell's own domain lives where this machine keeps real files; every other application's
// domain ("com.apple.dock", Finder's, Focus's ...) belongs to the Mac the shell runs on, which
// here is the simulated one. Thread affinity: as the two stores.
#pragma once

#include <string>

#include "platform/Preferences.h"

namespace qvt {

class RoutingPreferences final : public Preferences {
public:
    RoutingPreferences(Preferences& ownDomain, Preferences& otherDomains,
                       std::string ownDomainName = std::string(kStandardDefaultsDomain))
        : own_(ownDomain), others_(otherDomains), ownName_(std::move(ownDomainName)) {}

    std::optional<PlistValue> value(std::string_view domain, std::string_view key) const override {
        return route(domain).value(domain, key);
    }
    Result<void> setValue(std::string_view domain, std::string_view key, PlistValue value) override {
        return route(domain).setValue(domain, key, std::move(value));
    }
    Result<void> removeValue(std::string_view domain, std::string_view key) override {
        return route(domain).removeValue(domain, key);
    }
    std::vector<std::string> keys(std::string_view domain) const override {
        return route(domain).keys(domain);
    }
    Result<void> synchronize(std::string_view domain) override { return route(domain).synchronize(domain); }
    // Other applications' domains belong to the Mac, which keeps them itself; only the shell's own
    // changes are waited for.
    bool notifyWhenDurable(std::function<void(Result<void>)> done) override {
        return own_.notifyWhenDurable(std::move(done));
    }

private:
    Preferences& route(std::string_view domain) const { return domain == ownName_ ? own_ : others_; }

    Preferences& own_;
    Preferences& others_;
    std::string ownName_;
};

}  // namespace qvt
