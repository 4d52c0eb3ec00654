/*
 * Reads the pins from the user defaults, repairs what it can and writes them back after a change.
 * Reading decodes the stored text, sets undecodable values aside and turns paths from the disk's
 * root into paths on the mounted disk; saving does the reverse on a copy. Nothing is cached
 * between calls: pin, unpin and move start from load, which may itself save a relocated or a
 * fallback list. The fallback is the Dock's list, or a fixed set of identifiers when that was not
 * read.
 */
#include "taskbar/apps/PinnedAppStore.h"

#include <algorithm>
#include <array>

#include "taskbar/apps/CachedBundles.h"

namespace qvt {

namespace {

constexpr std::array<std::string_view, 4> kDefaultBundleIdentifiers = {
    "com.apple.finder", "com.apple.Safari", "com.apple.systempreferences", "com.apple.Terminal"};

// The text of a stored value: data as the store writes it, or a string as other writers may.
std::optional<std::string_view> storedText(const PlistValue& value) {
    // The view points at the value's bytes without copying them, so the value must outlive it.
    // readStored holds the value in a local while it decodes.
    if (const auto* data = value.asData())
        return std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
    if (const auto* text = value.asString()) return std::string_view(*text);
    return std::nullopt;
}

std::vector<PinnedApp>::iterator findPin(std::vector<PinnedApp>& pins, const std::string& bundleIdentifier) {
    return std::find_if(pins.begin(), pins.end(),
                        [&](const PinnedApp& pin) { return pin.bundleIdentifier == bundleIdentifier; });
}

}  // namespace

// A root of "/" or one made only of slashes ends up empty, which turns path translation off.
// "/mnt/disk/" becomes "/mnt/disk"; isOnMountedDisk relies on there being no trailing slash.
PinnedAppStore::PinnedAppStore(Ports ports)
    : preferences_(ports.preferences),
      workspace_(ports.workspace),
      bundles_(ports.bundles),
      diskRoot_(ports.diskRoot == "/" ? std::string() : std::move(ports.diskRoot)),
      logger_(ports.log, "PinnedAppStore") {
    while (!diskRoot_.empty() && diskRoot_.back() == '/') diskRoot_.pop_back();
}

// The character after the root must be a slash: with root "/mnt/disk", "/mnt/disk/A.app" is on the
// disk and "/mnt/disk2/A.app" is not. The length check comes first, so that character exists when
// it is read.
bool PinnedAppStore::isOnMountedDisk(const std::string& path) const {
    return !diskRoot_.empty() && path.size() > diskRoot_.size() &&
           path.compare(0, diskRoot_.size(), diskRoot_) == 0 && path[diskRoot_.size()] == '/';
}

std::string PinnedAppStore::pathOnDisk(const std::string& stored) const {
    // Text written before paths were stored from the disk's root may already name this disk.
    if (diskRoot_.empty() || stored.empty() || stored.front() != '/' || isOnMountedDisk(stored))
        return stored;
    return diskRoot_ + stored;
}

// Cutting at the root's length keeps the slash that follows it, so the stored text is again an
// absolute path.
std::string PinnedAppStore::storedPath(const std::string& path) const {
    return isOnMountedDisk(path) ? path.substr(diskRoot_.size()) : path;
}

// Nothing makes load fall back. A list that decodes to no pins is still a list, so removing the
// last pin does not bring the Dock's pins back.
std::optional<std::vector<PinnedApp>> PinnedAppStore::readStored() {
    auto value = preferences_.value(kStandardDefaultsDomain, storageKey);
    if (!value) return std::nullopt;
    auto text = storedText(*value);
    Result<DecodedPinnedApps> decoded =
        text ? decodePinnedApps(*text)
             : Result<DecodedPinnedApps>(makeError("invalid_pins", "Not a data value"));
    if (!decoded) {
        logger_.error("Failed to decode pinned apps: " + decoded.error().message);
        // Set aside here because load goes on to save the fallback list over the storage key.
        keepAside(*value);
        return std::nullopt;
    }
    if (decoded->skippedElements > 0) {
        logger_.error("Failed to decode pinned apps: skipped " + std::to_string(decoded->skippedElements) +
                      " unusable entries");
        keepAside(*value);
    }
    for (auto& pin : decoded->pins) pin.path = pathOnDisk(pin.path);
    // The usable pins replace the stored text now, so the same entries are not set aside again.
    if (decoded->skippedElements > 0) (void)save(decoded->pins);
    return std::move(decoded->pins);
}

// Changes the pins in memory only; load saves them on true. A pin the workspace cannot find keeps
// its old path.
bool PinnedAppStore::relocateMovedApps(std::vector<PinnedApp>& pins) const {
    bool isChanged = false;
    for (auto& pin : pins) {
        if (pin.path.empty() || isApplicationBundleOf(bundles_, pin.path, pin.bundleIdentifier)) continue;
        // The application moved, or the disk is mounted elsewhere than when it was pinned: where the
        // workspace finds it now is where it is.
        if (auto found = workspace_.pathForApplication(pin.bundleIdentifier); found && *found != pin.path) {
            pin.path = *found;
            isChanged = true;
        }
    }
    return isChanged;
}

void PinnedAppStore::keepAside(const PlistValue& value) {
    PlistValue::Array kept;
    if (auto earlier = preferences_.value(kStandardDefaultsDomain, unreadableKey);
        earlier && earlier->asArray())
        kept = *earlier->asArray();
    kept.push_back(value);
    // With the limit of 5, a sixth value makes the range end at begin + 1, so just the oldest
    // goes. The size check is needed because end - 5 would lie before the start of a shorter
    // array.
    if (kept.size() > unreadableLimit) kept.erase(kept.begin(), kept.end() - unreadableLimit);
    if (auto stored = preferences_.setValue(kStandardDefaultsDomain, unreadableKey, PlistValue::array(kept));
        !stored)
        logger_.error("Failed to keep unreadable pinned apps aside: " + stored.error().message);
}

// The list is returned even when saving it fails: save has logged the failure, and the next load
// repeats the work from the unchanged stored text.
std::vector<PinnedApp> PinnedAppStore::load() {
    if (auto stored = readStored()) {
        // The stored pins follow their applications, so the next run finds them where they are.
        if (relocateMovedApps(*stored)) (void)save(*stored);
        return std::move(*stored);
    }
    auto pins = fallbackPins();
    (void)save(pins);
    return pins;
}

std::vector<PinnedApp> PinnedAppStore::fallbackPins() const {
    auto dock = pinnedAppsFromDock();
    // A Dock list that was read but is empty still counts; the defaults serve only when it was not
    // read.
    return dock.wasRead ? std::move(dock.pins) : defaultPinnedApps();
}

Result<void> PinnedAppStore::save(const std::vector<PinnedApp>& pins) {
    std::vector<PinnedApp> fromRoot = pins;
    for (auto& pin : fromRoot) pin.path = storedPath(pin.path);
    auto text = encodePinnedApps(fromRoot);
    Result<void> stored =
        text ? preferences_.setValue(kStandardDefaultsDomain, storageKey,
                                     PlistValue::data(PlistValue::Data(text->begin(), text->end())))
             : Result<void>(text.error());
    if (!stored) {
        logger_.error("Failed to save pinned apps: " + stored.error().message);
        // The cause goes to the log. Callers get this one code whether encoding or writing failed.
        return makeError("save_failed", "Could not save pinned apps");
    }
    return {};
}

Result<std::vector<PinnedApp>> PinnedAppStore::pin(const std::string& bundleIdentifier,
                                                   const std::optional<std::string>& path) {
    auto pins = load();
    std::optional<std::string> location;
    // A path that fails this check is dropped, not refused: the call still succeeds when the
    // application is already pinned or the workspace finds it.
    if (path && isApplicationBundleOf(bundles_, *path, bundleIdentifier)) {
        location = *path;
    } else if (path) {
        logger_.info("Pin path ignored, not the app's bundle: " + bundleIdentifier);
    }
    if (auto existing = findPin(pins, bundleIdentifier); existing != pins.end()) {
        // A known pin keeps its place and never gets a second entry; without a new usable path
        // there is nothing to write.
        if (!location || *location == existing->path) return pins;
        existing->path = *location;
        QVT_TRY(save(pins));
        return pins;
    }
    if (!location) location = workspace_.pathForApplication(bundleIdentifier);
    if (!location) {
        logger_.error("Pin failed, app not found: " + bundleIdentifier);
        return makeError("app_not_found", "App not found");
    }
    pins.push_back(PinnedApp{bundleIdentifier, *location});
    QVT_TRY(save(pins));
    return pins;
}

Result<std::vector<PinnedApp>> PinnedAppStore::unpin(const std::string& bundleIdentifier) {
    auto pins = load();
    std::erase_if(pins, [&](const PinnedApp& pin) { return pin.bundleIdentifier == bundleIdentifier; });
    QVT_TRY(save(pins));
    return pins;
}

Result<std::vector<PinnedApp>> PinnedAppStore::move(const std::string& bundleIdentifier,
                                                    std::int64_t targetIndex) {
    auto pins = load();
    auto found = findPin(pins, bundleIdentifier);
    if (found == pins.end()) return pins;
    auto current = static_cast<std::int64_t>(found - pins.begin());
    // The found pin means the list is not empty, so the upper bound is at least 0, as std::clamp
    // requires. The index counts in the resulting list: moving A to 2 in [A, B, C, D] leaves [B,
    // C, D] after the erase and gives [B, C, A, D].
    auto target = std::clamp<std::int64_t>(targetIndex, 0, static_cast<std::int64_t>(pins.size()) - 1);
    if (target == current) return pins;
    // Taken out first, because the erase destroys the element and invalidates the iterator.
    PinnedApp moving = std::move(*found);
    pins.erase(found);
    pins.insert(pins.begin() + target, std::move(moving));
    QVT_TRY(save(pins));
    return pins;
}

// Does not load first, so the present pins are replaced without being read.
Result<std::vector<PinnedApp>> PinnedAppStore::resetFromDock() {
    auto pins = fallbackPins();
    QVT_TRY(save(pins));
    return pins;
}

DockPinnedApps PinnedAppStore::pinnedAppsFromDock() const {
    return readDockPersistentApps(preferences_, workspace_, bundles_);
}

std::vector<PinnedApp> PinnedAppStore::defaultPinnedApps() const {
    std::vector<PinnedApp> pins;
    for (std::string_view identifier : kDefaultBundleIdentifiers) {
        std::string id(identifier);
        if (auto path = workspace_.pathForApplication(id)) {
            pins.push_back(PinnedApp{id, *path});
        } else {
            logger_.debug("Default pinned app not found: " + id);
        }
    }
    return pins;
}

}  // namespace qvt
