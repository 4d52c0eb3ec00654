// SimKeychain: the simulated Mac's keychain of generic-password items, with the platform's status
// codes and a way to make any call fail.
//
//   mac.keychain.addGenericPassword({"com.quorvantile.macos.ai", "apiKey"}, bytes("sk-test"));
//   mac.keychain.failCalls(SimKeychain::Call::copy, kKeychainInteractionNotAllowed);
//   EXPECT_EQ(mac.keychain.itemCount(), 1u);
//
// Thread affinity: any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/Keychain.h"

namespace qvt::sim {

class SimKeychain final : public Keychain {
public:
    enum class Call { copy, add, update, remove };

    KeychainRead copyGenericPassword(const GenericPasswordItem& item) override;
    OSStatus addGenericPassword(const GenericPasswordItem& item,
                                const std::vector<std::uint8_t>& data) override;
    OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                   const std::vector<std::uint8_t>& data) override;
    OSStatus deleteGenericPassword(const GenericPasswordItem& item) override;

    // Every later call of that kind answers `status` without touching the items (until cleared).
    void failCalls(Call call, OSStatus status);
    void clearFailures();

    // Called at the start of every call, on the caller's thread (to see where calls are made).
    void setAccessObserver(std::function<void()> observer);

    std::size_t itemCount() const;
    std::optional<std::vector<std::uint8_t>> itemData(const GenericPasswordItem& item) const;

private:
    using Key = std::pair<std::string, std::string>;
    static Key keyOf(const GenericPasswordItem& item) { return {item.service, item.account}; }
    std::optional<OSStatus> failure(Call call) const;
    void noteAccess() const;

    mutable std::mutex mutex_;
    std::map<Key, std::vector<std::uint8_t>> items_;
    std::map<Call, OSStatus> failures_;
    std::function<void()> observer_;
};

}  // namespace qvt::sim
