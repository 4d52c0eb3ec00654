// Preferences: user-defaults domains holding property-list values.
//
//   prefs.setValue(kStandardDefaultsDomain, "quorvantile.settings", PlistValue::data(bytes));
//   if (auto v = prefs.value("com.apple.dock", "autohide")) ...
//
// The standard domain is the application's own ("com.quorvantile.macos"); other applications'
// domains ("com.apple.dock", ...) are addressed by name. A write is visible to the next read at
// once; `synchronize` makes a domain durable and reports whether that worked. Adapters: memory
// (simulated Mac) and one property-list file per domain (host, written atomically).
// Thread affinity: any thread; adapters serialise access.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

inline constexpr std::string_view kStandardDefaultsDomain = "com.quorvantile.macos";

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<PlistValue> value(std::string_view domain, std::string_view key) const = 0;
    virtual Result<void> setValue(std::string_view domain, std::string_view key, PlistValue value) = 0;
    virtual Result<void> removeValue(std::string_view domain, std::string_view key) = 0;
    virtual std::vector<std::string> keys(std::string_view domain) const = 0;

    // Writes pending changes of the domain to durable storage.
    virtual Result<void> synchronize(std::string_view domain) = 0;

    // Whether changes are still on their way to durable storage. When they are, returns true and
    // calls `done` once every change made before the call is durable, or with the failure that kept
    // one from being written, on a thread of the adapter's; otherwise returns false and never calls
    // it. A wait has its changes written without the adapter's usual delay; changes made meanwhile
    // share the same write.
    virtual bool notifyWhenDurable(std::function<void(Result<void>)> done) = 0;
};

}  // namespace qvt
