/*
 * Builds snapshots of the pinned, running and frontmost applications and reports those that differ
 * from the last. A workspace event leads to a complete new snapshot, whatever the event was;
 * comparing it with the stored one decides whether the handler runs. Taking a snapshot is not a
 * pure read: resolving the pins loads them from the store and may save corrected paths. Pinned and
 * running applications both get their name and icon through makeTaskbarApp, so one at the same
 * location looks alike in either list.
 */
#include "taskbar/apps/TaskbarAppProvider.h"

#include <algorithm>
#include <set>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

// The folder name without its extension ("Visual Studio Code" of ".../Visual Studio Code.app").
std::string folderName(const std::string& location) {
    auto slash = location.rfind('/');
    std::string name = slash == std::string::npos ? location : location.substr(slash + 1);
    auto dot = name.rfind('.');
    // A dot in first place is kept, so ".app" stays whole while "Code.app" becomes "Code".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

std::shared_ptr<TaskbarAppProvider> TaskbarAppProvider::create(Ports ports) {
    // The constructor is private and out of make_shared's reach, hence the plain new. Shared
    // ownership is required, as start relies on weak_from_this.
    return std::shared_ptr<TaskbarAppProvider>(new TaskbarAppProvider(ports));
}

TaskbarAppProvider::TaskbarAppProvider(Ports ports)
    : workspace_(ports.workspace),
      files_(ports.fileSystem),
      bundles_(ports.bundles, ports.fileSystem),
      logger_(ports.log, "TaskbarAppProvider"),
      icons_(std::move(ports.icons)),
      pinnedStore_(ports.pinnedStore) {}

void TaskbarAppProvider::start(ChangeHandler onChange) {
    // The earlier observation goes before the handler is replaced, so the new handler is not
    // called through two observations.
    removeObservers();
    onChange_ = std::move(onChange);
    // Taken before observing, so the first event is compared with the state at start and is not
    // reported merely for being first.
    lastSnapshot_ = snapshot();
    std::weak_ptr<TaskbarAppProvider> weak = weak_from_this();
    observation_ = ScopedObservation(
        workspace_, workspace_.addObserver([weak](WorkspaceEvent, const RunningApplication&) {
            if (auto self = weak.lock()) self->handleWorkspaceChange();
        }));
}

void TaskbarAppProvider::removeObservers() {
    observation_.reset();
}

void TaskbarAppProvider::handleWorkspaceChange() {
    TaskbarAppSnapshot fresh = snapshot();
    if (lastSnapshot_ == fresh) return;
    // Stored before the call, so a handler that asks for lastSnapshot gets the one it is being
    // given.
    lastSnapshot_ = fresh;
    if (onChange_) onChange_(fresh);
}

TaskbarAppSnapshot TaskbarAppProvider::snapshot() {
    TaskbarAppSnapshot result;
    result.pinned = resolvePinnedApps().apps;
    result.running = runningApps();
    result.activeBundleId = activeBundleIdentifier();
    return result;
}

TaskbarAppProvider::ResolvedPins TaskbarAppProvider::resolvePinnedApps() {
    auto loaded = pinnedStore_.load();
    ResolvedPins resolved;
    resolved.kept.reserve(loaded.size());
    for (const PinnedApp& pin : loaded) {
        auto location = applicationURL(pin.bundleIdentifier, pin.path);
        if (!location) {
            // Kept stored and in place: the application may be back once its volume is mounted or
            // its update has finished.
            logger_.debug("Pinned app missing: " + pin.bundleIdentifier);
            resolved.kept.push_back(pin);
            continue;
        }
        // Before the push, the size is the index this pin is about to get. With pins A, B, C and B
        // missing, kept is [A, B, C], apps is [A, C] and storedIndexes is [0, 2].
        resolved.storedIndexes.push_back(resolved.kept.size());
        resolved.kept.push_back(PinnedApp{pin.bundleIdentifier, *location});
        resolved.apps.push_back(makeTaskbarApp(pin.bundleIdentifier, *location));
    }
    // Missing pins were copied unchanged, so the lists differ only when a path did, and an
    // ordinary refresh saves nothing here.
    if (resolved.kept != loaded) (void)pinnedStore_.save(resolved.kept);
    return resolved;
}

std::optional<std::string> TaskbarAppProvider::applicationURL(const std::string& bundleIdentifier,
                                                              const std::optional<std::string>& path) const {
    if (path && isApplicationBundleOf(bundles_, *path, bundleIdentifier)) return *path;
    auto installed = workspace_.pathForApplication(bundleIdentifier);
    if (installed && files_.fileExists(*installed)) return installed;
    return std::nullopt;
}

TaskbarApp TaskbarAppProvider::makeTaskbarApp(const std::string& bundleIdentifier,
                                              const std::string& location) {
    TaskbarApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.path = location;
    app.iconBase64 = icons_ ? icons_->iconBase64(location) : std::string(AppIconCache::placeholderBase64);
    std::optional<std::string> name;
    if (auto bundle = bundles_.bundleAt(location)) {
        name = bundle->infoString("CFBundleDisplayName");
        if (!name) name = bundle->infoString("CFBundleName");
    }
    // The display name wins over the bundle name; the folder name serves when there is no bundle
    // or it has neither.
    app.name = name ? std::move(*name) : folderName(location);
    return app;
}

std::vector<TaskbarApp> TaskbarAppProvider::runningApps() {
    auto own = bundles_.mainBundle().identifier;
    std::vector<TaskbarApp> apps;
    std::set<std::string> taken;
    for (const RunningApplication& running : workspace_.runningApplications()) {
        if (running.activationPolicy != ActivationPolicy::regular || !running.bundleIdentifier) continue;
        const std::string& identifier = *running.bundleIdentifier;
        if (identifier == own || taken.count(identifier)) continue;
        std::optional<std::string> location;
        if (running.bundlePath && files_.fileExists(*running.bundlePath)) location = running.bundlePath;
        if (!location) location = workspace_.pathForApplication(identifier);
        if (!location) continue;
        // Marked only once a location is known, so a process without one does not hide a later
        // process with the same identifier.
        taken.insert(identifier);
        apps.push_back(makeTaskbarApp(identifier, *location));
    }
    // Equal names keep the order the workspace listed them in. An unspecified order could make two
    // like snapshots compare unequal and call the handler needlessly.
    std::stable_sort(apps.begin(), apps.end(), [](const TaskbarApp& a, const TaskbarApp& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return apps;
}

// Empty both when nothing is frontmost and when the frontmost process has no bundle identifier.
std::optional<std::string> TaskbarAppProvider::activeBundleIdentifier() const {
    auto front = workspace_.frontmostApplication();
    if (!front) return std::nullopt;
    return front->bundleIdentifier;
}

}  // namespace qvt
