// Keychain: generic-password items, shaped after the platform's item calls and their status codes.
//
//   GenericPasswordItem item{"com.quorvantile.macos.ai", "apiKey"};
//   auto read = keychain.copyGenericPassword(item);
//   if (read.status == kKeychainItemNotFound) ...;             // nothing stored: not an error
//   OSStatus status = keychain.updateGenericPassword(item, bytes);
//
// Every call is synchronous and answers with the platform's status number: 0 for success, the
// negative codes below for the cases callers tell apart, other negative numbers for the rest.
// Item data are opaque bytes; callers never log them. Adapters: an in-memory keychain with status
// injection (simulated Mac) and a private file readable only by the user (host).
// Thread affinity: any thread; adapters serialise access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvt {

using OSStatus = std::int32_t;

inline constexpr OSStatus kKeychainSuccess = 0;
inline constexpr OSStatus kKeychainItemNotFound = -25300;           // errSecItemNotFound
inline constexpr OSStatus kKeychainDuplicateItem = -25299;          // errSecDuplicateItem
inline constexpr OSStatus kKeychainInteractionNotAllowed = -25308;  // errSecInteractionNotAllowed
inline constexpr OSStatus kKeychainIOError = -36;                   // errSecIO

// The attributes that identify one generic-password item.
struct GenericPasswordItem {
    std::string service;
    std::string account;

    bool operator==(const GenericPasswordItem&) const = default;
};

struct KeychainRead {
    OSStatus status = kKeychainItemNotFound;
    std::vector<std::uint8_t> data;  // the item's value when status is kKeychainSuccess
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // The value of the matching item (match limit one).
    virtual KeychainRead copyGenericPassword(const GenericPasswordItem& item) = 0;
    // Adds an item; kKeychainDuplicateItem when one with these attributes exists.
    virtual OSStatus addGenericPassword(const GenericPasswordItem& item,
                                        const std::vector<std::uint8_t>& data) = 0;
    // Replaces the value of the matching item; kKeychainItemNotFound when there is none.
    virtual OSStatus updateGenericPassword(const GenericPasswordItem& item,
                                           const std::vector<std::uint8_t>& data) = 0;
    // Deletes the matching items; kKeychainItemNotFound when there were none.
    virtual OSStatus deleteGenericPassword(const GenericPasswordItem& item) = 0;
};

}  // namespace qvt
