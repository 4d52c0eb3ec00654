// FileKeychain: the host's keychain of generic-password items, kept in one file that only the
// user may read or write (mode 0600), under the shell's own configuration folder.
//
//   host::FileKeychain keychain(host::FileKeychain::defaultPath());
//   keychain.addGenericPassword({"com.quorvantile.macos.ai", "apiKey"}, bytes);
//
// This machine has no Keychain; the file stands in for it with the same calls and statuses. Its
// contents are not encrypted: the protection is the file's permissions, which are set on every
// write and restored when found wider. Every change rewrites the file atomically. A file that
// cannot be read as a keychain is never overwritten: every call then answers kKeychainIOError.
// Thread affinity: any thread; calls are serialised.
#pragma once

#include <mutex>
#include <string>

#include "platform/Keychain.h"

namespace qvt::host {

class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(std::string path) : path_(std::move(path)) {}

    // "$XDG_CONFIG_HOME/quorvantile/keychain.json" (or under "~/.config").
    static std::string defaultPath();

    KeychainRead copyGenericPassword(const GenericPasswordItem& item) override;
    OSStatus addGenericPassword(const GenericPasswordItem& item,
                                const std::vector<std::uint8_t>& data) override;
    OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                   const std::vector<std::uint8_t>& data) override;
    OSStatus deleteGenericPassword(const GenericPasswordItem& item) override;

private:
    std::mutex mutex_;
    std::string path_;
};

}  // namespace qvt::host
