/*
 * Holds every preference domain as a dictionary in a map, with one mutex guarding the domains, the
 * failure sets and the counters alike. Each call takes the lock for its whole length and hands
 * back copies, so a result stays valid while other threads write. Writes first consult the failure
 * set, and a refused one leaves both contents and counts as they were. A stored value can be read
 * at once, without a synchronize.
 */
#include "platform/sim/MemoryPreferences.h"

namespace qvt::sim {

namespace {
// Reads a counter without inserting a zero entry, which lets the const getters use it; the caller
// must already hold the mutex.
template <typename Map>
int countIn(const Map& map, std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}
}  // namespace

std::optional<PlistValue> MemoryPreferences::value(std::string_view domain, std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto d = domains_.find(domain);
    if (d == domains_.end()) return std::nullopt;
    auto v = d->second.find(std::string(key));
    if (v == d->second.end()) return std::nullopt;
    return v->second;
}

Result<void> MemoryPreferences::setValue(std::string_view domain, std::string_view key, PlistValue value) {
    std::lock_guard lock(mutex_);
    if (failingWrites_.contains(domain)) return makeError("write_failed", "Simulated write failure");
    auto d = domains_.find(domain);
    // The first write to a domain creates it.
    if (d == domains_.end()) d = domains_.emplace(std::string(domain), PlistValue::Dictionary{}).first;
    d->second.insert_or_assign(std::string(key), std::move(value));
    ++writeCounts_[std::string(domain)];
    return {};
}

Result<void> MemoryPreferences::removeValue(std::string_view domain, std::string_view key) {
    std::lock_guard lock(mutex_);
    if (failingWrites_.contains(domain)) return makeError("write_failed", "Simulated write failure");
    auto d = domains_.find(domain);
    // Removing a key or domain that isn't there still succeeds and counts as a write, and creates
    // no domain.
    if (d != domains_.end()) d->second.erase(std::string(key));
    ++writeCounts_[std::string(domain)];
    return {};
}

std::vector<std::string> MemoryPreferences::keys(std::string_view domain) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    auto d = domains_.find(domain);
    if (d == domains_.end()) return result;
    for (const auto& [key, _] : d->second) result.push_back(key);
    return result;
}

Result<void> MemoryPreferences::synchronize(std::string_view domain) {
    std::lock_guard lock(mutex_);
    if (failingSynchronize_.contains(domain)) return makeError("write_failed", "Simulated synchronize failure");
    ++synchronizeCounts_[std::string(domain)];
    return {};
}

void MemoryPreferences::failWrites(std::string_view domain, bool fail) {
    std::lock_guard lock(mutex_);
    // Being a set, it remembers a domain once: after two calls with true, a single false makes
    // writes succeed again.
    if (fail) failingWrites_.emplace(domain);
    else if (auto it = failingWrites_.find(domain); it != failingWrites_.end()) failingWrites_.erase(it);
}

void MemoryPreferences::failSynchronize(std::string_view domain, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail) failingSynchronize_.emplace(domain);
    else if (auto it = failingSynchronize_.find(domain); it != failingSynchronize_.end()) failingSynchronize_.erase(it);
}

int MemoryPreferences::writeCount(std::string_view domain) const {
    std::lock_guard lock(mutex_);
    return countIn(writeCounts_, domain);
}

int MemoryPreferences::synchronizeCount(std::string_view domain) const {
    std::lock_guard lock(mutex_);
    return countIn(synchronizeCounts_, domain);
}

PlistValue::Dictionary MemoryPreferences::domainContents(std::string_view domain) const {
    std::lock_guard lock(mutex_);
    auto d = domains_.find(domain);
    // A snapshot: later writes don't show in it.
    return d == domains_.end() ? PlistValue::Dictionary{} : d->second;
}

}  // namespace qvt::sim
