/*
 * Stores password items as JSON in one file. Each item call locks mutex_, reads the file afresh
 * through loadItems() and looks up the service and account pair; a change then goes back as a
 * whole file through writeItems(). No items are cached between calls, so the lock has to span the
 * read and the write, or two changes could overwrite each other.
 */
#include "platform/linux/FileKeychain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "foundation/encoding/Base64.h"
#include "foundation/json/JSONValue.h"
#include "platform/linux/AtomicFileWriter.h"

namespace qvt::host {

namespace {

std::optional<FileKeychain::Items> readItems(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileKeychain::Items{};  // no file yet: an empty keychain
    ::chmod(path.c_str(), 0600);
    std::ostringstream text;
    text << in.rdbuf();
    return FileKeychain::decodeItems(text.str());
}

// A failure to encode and a failure to write give the same status.
OSStatus writeItems(const std::string& path, const FileKeychain::Items& items) {
    auto text = FileKeychain::encodeItems(items);
    if (!text || !AtomicFileWriter::write(path, *text, 0600)) return kKeychainIOError;
    return kKeychainSuccess;
}

std::pair<std::string, std::string> keyOf(const GenericPasswordItem& item) {
    return {item.service, item.account};
}

}  // namespace

// Expects {"items": [{"service": ..., "account": ..., "data": base64 text}]}.
std::optional<FileKeychain::Items> FileKeychain::decodeItems(std::string_view text) {
    auto document = JSONValue::decode(text);
    const JSONValue* entries = document ? document->find("items") : nullptr;
    if (!entries || !entries->asArray()) return std::nullopt;
    Items items;
    for (const auto& entry : *entries->asArray()) {
        const JSONValue* service = entry.find("service");
        const JSONValue* account = entry.find("account");
        const JSONValue* data = entry.find("data");
        // One bad entry rejects the whole text. Skipping it would lose it for good, since the next
        // change rewrites the file from the returned map.
        if (!service || !account || !data || !service->asString() || !account->asString() ||
            !data->asString()) {
            return std::nullopt;
        }
        auto bytes = decodeBase64(*data->asString());
        if (!bytes) return std::nullopt;
        // When a pair occurs twice, the later entry wins.
        items[{*service->asString(), *account->asString()}] = std::move(*bytes);
    }
    return items;
}

std::optional<std::string> FileKeychain::encodeItems(const Items& items) {
    JSONValue::Array entries;
    // The map is ordered, so entries are written sorted by service, then account.
    for (const auto& [key, data] : items) {
        entries.push_back(
            JSONValue::Object{{"service", key.first}, {"account", key.second}, {"data", encodeBase64(data)}});
    }
    auto text = JSONValue(JSONValue::Object{{"items", std::move(entries)}}).encode();
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<FileKeychain::Items> FileKeychain::loadItems() {
    // An empty keychain is a value here and returns at once; only text that does not decode goes
    // on to the rename.
    if (auto items = readItems(path_)) return items;
    const std::string aside = AtomicFileWriter::asidePathFor(path_);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        if (log_)
            log_->error("Unreadable keychain file " + path_ +
                        " could not be kept aside: " + std::strerror(errno));
        return std::nullopt;
    }
    if (log_) {
        log_->error("Unreadable keychain file " + path_ + " kept aside at " + aside +
                    "; its items are lost and the keychain starts empty");
    }
    // The rename has freed the path, so an add can now write a new file there, and later reads
    // find no damaged file to report again.
    return Items{};
}

std::string FileKeychain::defaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks: with "conf" there and
    // HOME "/home/u", the base is "/home/u/.config".
    std::string base = configHome && configHome[0] == '/' ? std::string(configHome)
                                                          : std::string(home ? home : "") + "/.config";
    return base + "/quorvantile/keychain.json";
}

KeychainRead FileKeychain::copyGenericPassword(const GenericPasswordItem& item) {
    std::lock_guard hold(mutex_);
    auto items = loadItems();
    if (!items) return {kKeychainIOError, {}};
    auto found = items->find(keyOf(item));
    if (found == items->end()) return {kKeychainItemNotFound, {}};
    return {kKeychainSuccess, found->second};
}

OSStatus FileKeychain::addGenericPassword(const GenericPasswordItem& item,
                                          const std::vector<std::uint8_t>& data) {
    std::lock_guard hold(mutex_);
    auto items = loadItems();
    if (!items) return kKeychainIOError;
    // emplace leaves an existing item as it was, so a duplicate returns with the file not
    // rewritten.
    if (!items->emplace(keyOf(item), data).second) return kKeychainDuplicateItem;
    return writeItems(path_, *items);
}

OSStatus FileKeychain::updateGenericPassword(const GenericPasswordItem& item,
                                             const std::vector<std::uint8_t>& data) {
    std::lock_guard hold(mutex_);
    auto items = loadItems();
    if (!items) return kKeychainIOError;
    auto found = items->find(keyOf(item));
    // An update never creates an item; callers add it first.
    if (found == items->end()) return kKeychainItemNotFound;
    found->second = data;
    return writeItems(path_, *items);
}

OSStatus FileKeychain::deleteGenericPassword(const GenericPasswordItem& item) {
    std::lock_guard hold(mutex_);
    auto items = loadItems();
    if (!items) return kKeychainIOError;
    // erase returns how many items it removed, 0 or 1 for a map, so a missing item is reported
    // without a write.
    if (items->erase(keyOf(item)) == 0) return kKeychainItemNotFound;
    return writeItems(path_, *items);
}

}  // namespace qvt::host
