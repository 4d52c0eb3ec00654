/*
 * Forwards each keychain call to one of two stores, the Secret Service or a private file. The
 * constructor starts a probe on another thread; the first call that needs a store takes the answer
 * from the future and keeps it in a flag, so later calls go to the same store without asking
 * again.
 */
#include "platform/linux/HostKeychain.h"

#include <utility>

namespace qvt::host {

HostKeychain::HostKeychain(std::string filePath, LogSink& log, std::function<bool()> probe)
    : file_(filePath, log) {
    // The path was already copied into file_, so it can be moved here. The sink is held by
    // reference and must outlive the probe.
    probe_ = std::async(std::launch::async, [&log, probe = std::move(probe), filePath = std::move(filePath)] {
        // An empty probe function counts as "not running" and selects the file.
        const bool isRunning = probe && probe();
        Logger(log, "Keychain")
            .info(isRunning ? std::string("key store: the Secret Service on the session bus")
                            : "key store: the private file " + filePath +
                                  " (no Secret Service on the session bus)");
        return isRunning;
    });
}

// The probe thread logs through the sink, so it must be done before the object goes.
HostKeychain::~HostKeychain() {
    // The future is no longer valid once usesSecretService has taken its value, and then there is
    // nothing to wait for.
    if (probe_.valid()) probe_.wait();
}

bool HostKeychain::usesSecretService() {
    // A future gives its value only once; call_once also holds back other first callers until the
    // flag is written.
    std::call_once(didChoose_, [this] { usesSecretService_ = probe_.get(); });
    return usesSecretService_;
}

Keychain& HostKeychain::chosen() {
    return usesSecretService() ? static_cast<Keychain&>(secretService_) : static_cast<Keychain&>(file_);
}

KeychainRead HostKeychain::copyGenericPassword(const GenericPasswordItem& item) {
    return chosen().copyGenericPassword(item);
}

OSStatus HostKeychain::addGenericPassword(const GenericPasswordItem& item,
                                          const std::vector<std::uint8_t>& data) {
    return chosen().addGenericPassword(item, data);
}

OSStatus HostKeychain::updateGenericPassword(const GenericPasswordItem& item,
                                             const std::vector<std::uint8_t>& data) {
    return chosen().updateGenericPassword(item, data);
}

OSStatus HostKeychain::deleteGenericPassword(const GenericPasswordItem& item) {
    return chosen().deleteGenericPassword(item);
}

}  // namespace qvt::host
