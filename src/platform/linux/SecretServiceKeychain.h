// SecretServiceKeychain: the host's keychain of generic-password items kept by the desktop's
// Secret Service (GNOME Keyring, KWallet...) through libsecret.
//
//   if (host::SecretServiceKeychain::isRunningOnSessionBus(std::chrono::milliseconds(500))) {
//       host::SecretServiceKeychain keychain;
//       keychain.addGenericPassword({"com.quorvantile.macos.ai", "apiKey"}, bytes);
//   }
//
// Each item carries two string attributes, "service" and "account", under the schema
// "com.quorvantile.macos.GenericPassword"; new items go to the default collection. The value is
// stored as the raw bytes ("application/octet-stream"), so any byte sequence comes back unchanged.
// The adapter never asks the user anything: a locked collection or item answers
// kKeychainInteractionNotAllowed instead of showing an unlock prompt, because a prompt would hold
// the calling thread for as long as the user takes. Failures are reduced to status numbers; no
// error text, which might describe a value, leaves this class.
// Thread affinity: any thread; calls are serialised and synchronous (D-Bus round trips, bounded by
// the bus's own time-out).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "platform/Keychain.h"

namespace qvt::host {

class SecretServiceKeychain final : public Keychain {
public:
    // Whether a Secret Service owns its name on the bus at this address, asked once with the given
    // time-out. Never starts a service and never launches a bus.
    static bool isRunning(const std::string& busAddress, std::chrono::milliseconds timeout);
    // The same question for the session bus of this login (DBUS_SESSION_BUS_ADDRESS, else the
    // bus socket in XDG_RUNTIME_DIR); false when there is none.
    static bool isRunningOnSessionBus(std::chrono::milliseconds timeout);

    KeychainRead copyGenericPassword(const GenericPasswordItem& item) override;
    OSStatus addGenericPassword(const GenericPasswordItem& item,
                                const std::vector<std::uint8_t>& data) override;
    OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                   const std::vector<std::uint8_t>& data) override;
    OSStatus deleteGenericPassword(const GenericPasswordItem& item) override;

private:
    std::mutex mutex_;
};

}  // namespace qvt::host
