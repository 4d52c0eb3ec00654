// HostKeychain: the keychain this machine offers, chosen once at start-up: the desktop's Secret
// Service when one is running on the session bus, otherwise the private file.
//
//   host::HostKeychain keychain(host::FileKeychain::defaultPath(), log);
//   keychain.copyGenericPassword(item);   // waits for the choice only if it is still being made
//
// The session bus is asked on a thread of its own as soon as the object exists, so start-up does
// not wait for it; the first call waits for the answer, which the probe's time-out bounds. The
// choice is logged in one info line that names the store, never an item or a value.
// Thread affinity: any thread; calls are serialised by the chosen adapter.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/linux/FileKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"

namespace qvt::host {

class HostKeychain final : public Keychain {
public:
    static constexpr std::chrono::milliseconds kProbeTimeout{500};

    // `probe` answers whether the Secret Service is there; it runs once, off the calling thread.
    HostKeychain(
        std::string filePath, LogSink& log, std::function<bool()> probe = [] {
            return SecretServiceKeychain::isRunningOnSessionBus(kProbeTimeout);
        });
    ~HostKeychain() override;

    // Whether the Secret Service was chosen (waits for the probe).
    bool usesSecretService();

    KeychainRead copyGenericPassword(const GenericPasswordItem& item) override;
    OSStatus addGenericPassword(const GenericPasswordItem& item,
                                const std::vector<std::uint8_t>& data) override;
    OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                   const std::vector<std::uint8_t>& data) override;
    OSStatus deleteGenericPassword(const GenericPasswordItem& item) override;

private:
    Keychain& chosen();

    FileKeychain file_;
    SecretServiceKeychain secretService_;
    std::future<bool> probe_;
    std::once_flag didChoose_;
    bool usesSecretService_ = false;
};

}  // namespace qvt::host
