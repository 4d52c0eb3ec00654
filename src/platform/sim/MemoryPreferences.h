// MemoryPreferences: the simulated Mac's preference domains, in memory, with failure injection.
//
//   sim::MemoryPreferences prefs;
//   prefs.failWrites("com.apple.dock", true);   // the next writes to that domain fail
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Preferences.h"

namespace qvt::sim {

class MemoryPreferences final : public Preferences {
public:
    std::optional<PlistValue> value(std::string_view domain, std::string_view key) const override;
    Result<void> setValue(std::string_view domain, std::string_view key, PlistValue value) override;
    Result<void> removeValue(std::string_view domain, std::string_view key) override;
    std::vector<std::string> keys(std::string_view domain) const override;
    Result<void> synchronize(std::string_view domain) override;
    // Memory is as durable as the simulated Mac gets.
    bool notifyWhenDurable(std::function<void(Result<void>)>) override { return false; }

    // ---- test controls ----
    void failWrites(std::string_view domain, bool fail);
    void failSynchronize(std::string_view domain, bool fail);
    // Number of successful setValue/removeValue calls on the domain.
    int writeCount(std::string_view domain) const;
    int synchronizeCount(std::string_view domain) const;
    // The whole domain as a dictionary.
    PlistValue::Dictionary domainContents(std::string_view domain) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, PlistValue::Dictionary, std::less<>> domains_;
    std::set<std::string, std::less<>> failingWrites_;
    std::set<std::string, std::less<>> failingSynchronize_;
    std::map<std::string, int, std::less<>> writeCounts_;
    std::map<std::string, int, std::less<>> synchronizeCounts_;
};

}  // namespace qvt::sim
