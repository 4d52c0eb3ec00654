// FileKeychain: the host's keychain of generic-password items, kept in one file that only the
// user may read or write (mode 0600), under the shell's own configuration folder.
//
//   host::FileKeychain keychain(host::FileKeychain::defaultPath());
//   keychain.addGenericPassword({"com.quorvantile.macos.ai", "apiKey"}, bytes);
//
// This machine has no Keychain; the file stands in for it with the same calls and statuses. Its
// contents are not encrypted: the protection is the file's permissions, which are set on every
// write and restored when found wider. Every change rewrites the file atomically. A file that
// cannot be read as a keychain (empty, cut short, garbled) is never overwritten: it is renamed to
// "<file>.corrupt-<UTC time>" beside it, an error line says so, and the keychain starts empty, so a
// new key can be stored. Only when that rename fails does a call answer kKeychainIOError.
// Thread affinity: any thread; calls are serialised.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Keychain.h"
#include "platform/Log.h"

namespace qvt::host {

class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(std::string path) : path_(std::move(path)) {}
    FileKeychain(std::string path, LogSink& log) : path_(std::move(path)), log_(Logger(log, "Keychain")) {}

    // "$XDG_CONFIG_HOME/quorvantile/keychain.json" (or under "~/.config").
    static std::string defaultPath();

    // The items by service and account.
    using Items = std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>>;
    // The items a file's text holds; nothing for a text that is not a whole keychain file.
    static std::optional<Items> decodeItems(std::string_view text);
    // The file's text for the items; nothing only for a name that is not UTF-8.
    static std::optional<std::string> encodeItems(const Items& items);

    KeychainRead copyGenericPassword(const GenericPasswordItem& item) override;
    OSStatus addGenericPassword(const GenericPasswordItem& item,
                                const std::vector<std::uint8_t>& data) override;
    OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                   const std::vector<std::uint8_t>& data) override;
    OSStatus deleteGenericPassword(const GenericPasswordItem& item) override;

private:
    // The items of the file, an empty keychain after a damaged file was kept aside, or nothing when
    // it could not be.
    std::optional<Items> loadItems();

    std::mutex mutex_;
    std::string path_;
    std::optional<Logger> log_;
};

}  // namespace qvt::host
