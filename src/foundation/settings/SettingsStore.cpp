#include "foundation/settings/SettingsStore.h"

#include <string>

#include "foundation/settings/SettingsPathUpdate.h"
#include "platform/Bundle.h"
#include "platform/Preferences.h"

namespace qvt {

SettingsStore::SettingsStore(Preferences& defaults, const Bundles& bundles, LogSink& log)
    : defaults_(defaults), bundles_(bundles), logger_(log, "SettingsStore") {}

const SettingsPayload& SettingsStore::payload() const {
    loadOnce();
    return payload_;
}

SettingsSnapshot SettingsStore::snapshot() const {
    return SettingsSnapshot::make(payload(), about());
}

AboutSnapshot SettingsStore::about() const {
    return AboutSnapshot::current(bundles_);
}

Result<SettingsSnapshot> SettingsStore::applyUpdate(std::string_view path, const JSONValue& value,
                                                    SettingsUpdateOrigin origin) {
    auto updated = applySettingsPathUpdate(payload(), path, value);
    if (!updated) return updated.error();
    // The live payload follows the stored document: a change that could not be written is not
    // made, so the answer never claims a setting the next start would not have.
    QVT_TRY(save(*updated));
    payload_ = std::move(*updated);
    SettingsSnapshot snapshot = SettingsSnapshot::make(payload_, about());
    notifyObservers(SettingsChange{std::string(path), snapshot, origin});
    return snapshot;
}

SettingsStore::ObserverToken SettingsStore::addObserver(Observer observer) {
    std::uint64_t id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return ObserverToken{id};
}

void SettingsStore::removeObserver(ObserverToken token) {
    observers_.erase(token.id);
}

void SettingsStore::notifyObservers(const SettingsChange& change) {
    // An observer may add or remove observers while it is told, so each one is looked up afresh;
    // one added during the round hears of the next change only.
    const std::uint64_t end = nextObserverId_;
    for (auto it = observers_.begin(); it != observers_.end() && it->first < end;) {
        std::uint64_t id = it->first;
        Observer observer = it->second;
        observer(change);
        it = observers_.upper_bound(id);
    }
}

void SettingsStore::loadOnce() const {
    std::call_once(loaded_, [this] { payload_ = load(); });
}

SettingsPayload SettingsStore::load() const {
    auto stored = defaults_.value(kStandardDefaultsDomain, kDefaultsKey);
    if (!stored) return {};
    const auto* bytes = stored->asData();
    if (!bytes) {
        // Not a document this program wrote; it is read as no document, but kept until the first
        // save would replace it.
        unreadable_ = std::move(*stored);
        return {};
    }
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto decoded = SettingsPayload::decode(text);
    if (decoded) return std::move(*decoded);

    logger_.error("Failed to decode settings: " + decoded.error().message);
    unreadable_ = std::move(*stored);
    // Copying now keeps the user's document even if a later start finds the key rewritten; when the
    // copy fails here, the first save tries again and holds back until it succeeds.
    (void)keepUnreadableAside();
    return {};
}

Result<void> SettingsStore::keepUnreadableAside() const {
    if (!unreadable_) return {};
    auto kept = defaults_.setValue(kStandardDefaultsDomain, kUnreadableBackupKey, *unreadable_);
    if (!kept) {
        logger_.error("Failed to keep unreadable settings aside: " + kept.error().message);
        return makeError(std::string(kSaveFailed), kept.error().message);
    }
    logger_.error("Kept unreadable settings under " + std::string(kUnreadableBackupKey));
    unreadable_.reset();
    return {};
}

Result<void> SettingsStore::save(const SettingsPayload& payload) {
    if (auto kept = keepUnreadableAside(); !kept) {
        logger_.error("Failed to save settings: the unreadable stored settings could not be kept aside");
        return kept.error();
    }
    auto text = payload.encode();
    if (!text) {
        logger_.error("Failed to save settings: " + text.error().message);
        return makeError(std::string(kSaveFailed), text.error().message);
    }
    PlistValue::Data bytes(text->begin(), text->end());
    auto written =
        defaults_.setValue(kStandardDefaultsDomain, kDefaultsKey, PlistValue::data(std::move(bytes)));
    if (!written) {
        logger_.error("Failed to save settings: " + written.error().message);
        return makeError(std::string(kSaveFailed), written.error().message);
    }
    return {};
}

}  // namespace qvt
