// SettingsStore: the one owner of the live settings of the process.
//
//   SettingsStore store(platform.preferences, platform.bundles, platform.log);
//   if (store.payload().taskbar.autoHide) ...                       // read directly
//   auto updated = store.applyUpdate("taskbar.theme", JSONValue("retro"));
//   if (updated) bridge.broadcastEvent({"settings.changed", updated->toJSON()});
//   else if (updated.error().code == SettingsStore::kSaveFailed) ...  // nothing changed
//   ScopedSettingsObserver observer(store, store.addObserver([](const SettingsChange& change) { ... }));
//
// The composition root owns the one store of the process and hands it down; tests build their own.
// On first use it reads the document (JSON bytes stored as a data value under "quorvantile.settings"
// in the standard user defaults) and falls back to the built-in defaults when there is none or it
// cannot be read. It never reads the user defaults again: each accepted update writes the whole
// payload back before it returns, so the stored document is always the live one. Observers hear of
// every accepted update once it is saved, before `applyUpdate` returns; a refused one tells nobody.
//
// A stored value the store cannot read is never lost: before the first save could replace it, it is
// copied unchanged to "quorvantile.settings.corrupt", and no save happens while that copy cannot be
// made.
//
// Thread affinity: the main thread. The first use may come from any one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/settings/AboutSnapshot.h"
#include "foundation/settings/SettingsChange.h"
#include "foundation/settings/SettingsPayload.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "platform/Log.h"
#include "platform/PlistValue.h"
#include "platform/Result.h"
#include "platform/ScopedToken.h"

namespace qvt {

class Bundles;
class Preferences;

class SettingsStore {
public:
    // The user-defaults key of the document, and the key that keeps an unreadable one aside.
    static constexpr std::string_view kDefaultsKey = "quorvantile.settings";
    static constexpr std::string_view kUnreadableBackupKey = "quorvantile.settings.corrupt";

    // Error codes of applyUpdate. The first two are refusals of the request itself and log nothing;
    // the third means the change was acceptable but could not be stored, and is logged.
    static constexpr std::string_view kUnknownSetting = "unknown_setting";
    static constexpr std::string_view kInvalidValue = "invalid_value";
    static constexpr std::string_view kSaveFailed = "save_failed";

    SettingsStore(Preferences& defaults, const Bundles& bundles, LogSink& log);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The live settings. The reference stays valid for the life of the store; what it refers to
    // changes with each accepted update, so copy a section that must stay as it was.
    const SettingsPayload& payload() const;

    // Changes the one field named by a dotted path ("taskbar.theme", "calendar.locale",
    // "trackpad.middleClick.maxDurationMs") to a value as it came over the bridge, saves the whole
    // payload and answers the new snapshot, also when the value equals the old one.
    // Errors, each leaving the live payload and the stored document as they were:
    //   kUnknownSetting  the path names no field (matched exactly, case-sensitive, no trimming);
    //   kInvalidValue    the value is of the wrong JSON case, or not a raw string of the field's
    //                    enumeration;
    //   kSaveFailed      the payload could not be written to the user defaults.
    // Observers are told of the change with `origin`.
    Result<SettingsSnapshot> applyUpdate(std::string_view path, const JSONValue& value,
                                         SettingsUpdateOrigin origin = SettingsUpdateOrigin::settingsWindow);

    using Observer = std::function<void(const SettingsChange& change)>;
    struct ObserverToken {
        std::uint64_t id = 0;
    };
    // Calls `observer` after every accepted update, in the order observers were added, until the
    // token is removed. An observer may remove itself or others while it is told.
    ObserverToken addObserver(Observer observer);
    // Stops an observer; unknown tokens are ignored.
    void removeObserver(ObserverToken token);

    // The live settings with the running application's AboutSnapshot.
    SettingsSnapshot snapshot() const;

    // The running application's version, build and bundle identifier, read now.
    AboutSnapshot about() const;

private:
    void loadOnce() const;
    SettingsPayload load() const;
    Result<void> save(const SettingsPayload& payload);
    Result<void> keepUnreadableAside() const;
    void notifyObservers(const SettingsChange& change);

    Preferences& defaults_;
    const Bundles& bundles_;
    Logger logger_;

    mutable std::once_flag loaded_;
    mutable SettingsPayload payload_;
    // A stored value that could not be read and is not yet copied to kUnreadableBackupKey.
    mutable std::optional<PlistValue> unreadable_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserverId_ = 1;
};

// An observer of the settings store, removed when the handle goes.
using ScopedSettingsObserver = ScopedToken<SettingsStore, SettingsStore::ObserverToken, &SettingsStore::removeObserver>;

}  // namespace qvt
