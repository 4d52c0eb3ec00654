/*
 * Builds the list of accessory applications for the tray and reports changes in its arrangement. A
 * workspace event or the owner's refresh goes through currentSnapshot, which collects the running
 * applications, drops or defers some by location and icon, and hands the rest to the layout store
 * for ordering. The last arrangement kept here decides whether the handler hears of a new one, and
 * refresh does nothing until start has supplied a handler. The system folder check works on path
 * text alone, without resolving symbolic links.
 */
#include "taskbar/tray/TrayAppProvider.h"

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

// Resolves "." and ".." textually: "/System/./Library/../usr/" gives System and usr, and a ".."
// with nothing before it is dropped. The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string nameWithoutExtension(const std::string& path) {
    auto components = pathComponents(path);
    std::string name = components.empty() ? std::string() : std::string(components.back());
    // Cuts at the last dot only, so "Clock.beta.app" gives "Clock.beta"; a name whose only dot
    // leads it, such as ".clock", stays whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string displayNameOf(const Bundles& bundles, const std::string& location) {
    if (auto bundle = bundles.bundleAt(location)) {
        if (auto name = bundle->infoString("CFBundleDisplayName")) return *name;
        if (auto name = bundle->infoString("CFBundleName")) return *name;
    }
    return nameWithoutExtension(location);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isSystemBundleLocation(const std::string& path, const std::string& diskRoot) {
    if (path.empty() || path.front() != '/') return false;
    // With an empty diskRoot, "/Applications/../Library/Clock.app" becomes Library and Clock.app
    // and counts as a system location, while "/Users/me/Library/Clock.app" starts with Users and
    // does not. The size test has to precede std::equal, which reads as many path components as
    // the root has.
    auto components = pathComponents(path);
    auto root = pathComponents(diskRoot);
    // A path outside the startup disk lies in none of its folders.
    if (components.size() < root.size() || !std::equal(root.begin(), root.end(), components.begin()))
        return false;
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(root.size()));
    // The folder itself is no bundle inside it.
    if (components.size() < 2) return false;
    return components.front() == "System" || components.front() == "Library" || components.front() == "usr";
}

std::shared_ptr<TrayAppProvider> TrayAppProvider::create(Ports ports, std::shared_ptr<AppIconCache> iconCache,
                                                         TrayLayoutStore& layoutStore) {
    // The constructor is private, so make_shared cannot reach it; weak_from_this in start needs
    // the shared owner.
    return std::shared_ptr<TrayAppProvider>(new TrayAppProvider(ports, std::move(iconCache), layoutStore));
}

TrayAppProvider::TrayAppProvider(Ports ports, std::shared_ptr<AppIconCache> iconCache,
                                 TrayLayoutStore& layoutStore)
    : ports_(ports),
      logger_(ports.log, "TrayAppProvider"),
      iconCache_(std::move(iconCache)),
      layoutStore_(layoutStore),
      ownIdentifier_(ports.bundles.mainBundle().identifier) {}

void TrayAppProvider::start(ChangeHandler onChange) {
    removeObservers();
    onChange_ = std::move(onChange);
    // Taken before observing, so the first event is compared with this arrangement and reaches the
    // handler only if something differs.
    lastSnapshot_ = currentSnapshot();
    std::weak_ptr<TrayAppProvider> weak = weak_from_this();
    observer_ = WorkspaceObserverToken(
        ports_.workspace, ports_.workspace.addObserver([weak](WorkspaceEvent, const RunningApplication&) {
            if (auto self = weak.lock()) self->refresh();
        }));
}

void TrayAppProvider::removeObservers() {
    observer_.reset();
}

// The caller must have checked bundleIdentifier, which is dereferenced here when the bundle path
// is unset or no longer exists.
std::optional<std::string> TrayAppProvider::locationOf(const RunningApplication& application) const {
    if (application.bundlePath && ports_.fileSystem.fileExists(*application.bundlePath))
        return application.bundlePath;
    return ports_.workspace.pathForApplication(*application.bundleIdentifier);
}

RunningTrayApps TrayAppProvider::runningTrayApps() {
    RunningTrayApps result;
    std::set<std::string> taken;
    for (const RunningApplication& application : ports_.workspace.runningApplications()) {
        if (application.activationPolicy != ActivationPolicy::accessory) continue;
        if (!application.bundleIdentifier || application.bundleIdentifier == ownIdentifier_) continue;
        const std::string& identifier = *application.bundleIdentifier;
        if (taken.contains(identifier)) continue;
        auto location = locationOf(application);
        if (!location) continue;
        // Marked only once a location is known, so another process with the same identifier can
        // still supply one; after that, further processes are skipped even if the application ends
        // up left out.
        taken.insert(identifier);
        Entry entry = makeTrayApp(identifier, *location);
        if (entry.kind == Entry::Kind::listed) result.apps.push_back(std::move(*entry.app));
        if (entry.kind == Entry::Kind::awaitingIcon) result.awaitingIcons.push_back(identifier);
    }
    std::stable_sort(result.apps.begin(), result.apps.end(), [](const TrayApp& a, const TrayApp& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return result;
}

TrayAppProvider::Entry TrayAppProvider::makeTrayApp(const std::string& bundleIdentifier,
                                                    const std::string& location) {
    // Tested before the icon lookup, so no icon is requested for the system's own applications.
    if (startsWith(bundleIdentifier, "com.apple.") ||
        isSystemBundleLocation(location, ports_.fileSystem.startupDiskRoot()))
        return {};
    AppIconCache::IconLookup icon = iconCache_->lookupIcon(location);
    if (icon.state == AppIconCache::IconState::rendering) return {Entry::Kind::awaitingIcon, std::nullopt};
    if (icon.state == AppIconCache::IconState::none || icon.base64.empty()) return {};
    TrayApp app{bundleIdentifier, displayNameOf(ports_.bundles, location), location, std::move(icon.base64)};
    return {Entry::Kind::listed, std::move(app)};
}

TrayAppSnapshot TrayAppProvider::currentSnapshot() {
    return layoutStore_.arrange(runningTrayApps());
}

TrayAppSnapshot TrayAppProvider::snapshotToPublish() {
    lastSnapshot_ = currentSnapshot();
    return *lastSnapshot_;
}

void TrayAppProvider::refresh() {
    if (!onChange_) return;
    TrayAppSnapshot snapshot = currentSnapshot();
    if (lastSnapshot_ && *lastSnapshot_ == snapshot) return;
    // Stored before the handler runs, so a refresh made from inside the handler compares with this
    // arrangement and does not report it again.
    lastSnapshot_ = snapshot;
    logger_.debug("tray changed visible=" + std::to_string(snapshot.visible.size()) +
                  " overflow=" + std::to_string(snapshot.overflow.size()));
    if (onChange_) onChange_(snapshot);
}

}  // namespace qvt
