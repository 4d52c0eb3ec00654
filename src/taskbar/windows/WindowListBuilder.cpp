#include "taskbar/windows/WindowListBuilder.h"

#include <filesystem>

namespace qvt {

namespace {

constexpr std::uint32_t kAllWindows = kCGWindowListExcludeDesktopElements;
constexpr std::uint32_t kOnScreenWindows =
    kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;

std::string bundleFileStem(const std::string& path) {
    auto name = std::filesystem::path(path).filename();
    if (name.empty()) name = std::filesystem::path(path).parent_path().filename();
    return name.stem().string();
}

}  // namespace

std::map<int, AppInfo> WindowListBuilder::appInfoByPid() {
    std::map<int, AppInfo> apps;
    for (const auto& app : ports_.workspace.runningApplications()) {
        if (app.activationPolicy != ActivationPolicy::regular || !app.bundleIdentifier) continue;
        auto path =
            app.bundlePath ? app.bundlePath : ports_.workspace.pathForApplication(*app.bundleIdentifier);
        if (!path) continue;
        AppInfo info;
        info.bundleIdentifier = *app.bundleIdentifier;
        info.name = app.localizedName.empty() ? bundleFileStem(*path) : app.localizedName;
        info.path = *path;
        info.iconBase64 = ports_.iconFor ? ports_.iconFor(*path) : std::string();
        apps[app.processIdentifier] = std::move(info);
    }
    return apps;
}

DisplayList WindowListBuilder::activeDisplays() {
    DisplayList displays;
    auto ids = ports_.windowServer.activeDisplayList();
    if (!ids) return displays;
    for (auto id : *ids) displays.emplace_back(id, ports_.windowServer.displayBounds(id));
    return displays;
}

std::optional<std::int64_t> WindowListBuilder::activeWindowId(const std::set<int>& candidatePids,
                                                              std::optional<std::int64_t> previous) {
    auto rows = ports_.windowServer.copyWindowInfo(kOnScreenWindows, 0);
    if (!rows) return previous;
    return activeWindowIdFrom(*rows, candidatePids, ports_.ownPid, previous);
}

WindowListBuilder::RowsByPid WindowListBuilder::rowPass(const std::vector<WindowServerWindow>& rows,
                                                        const std::map<int, AppInfo>& apps,
                                                        WindowLookupTables& tables) {
    RowsByPid byPid;
    std::set<std::int64_t> seen;
    for (const auto& row : rows) {
        if (!row.ownerPID || !row.windowId || row.layer != 0) continue;
        auto app = apps.find(*row.ownerPID);
        if (app == apps.end()) continue;
        if (!seen.insert(*row.windowId).second) continue;
        auto id = *row.windowId;
        tables.pidByWindowId[id] = *row.ownerPID;
        if (row.bounds) tables.boundsByWindowId[id] = *row.bounds;
        if (row.title) tables.titleByWindowId[id] = *row.title;
        tables.isOnScreenByWindowId[id] = row.isOnScreen;
        if (isIgnorableServerWindow(row)) continue;
        if (app->second.bundleIdentifier == kFinderBundleIdentifier && row.title == "Desktop") continue;
        byPid[*row.ownerPID].push_back(row);
    }
    return byPid;
}

// This program's own windows show only as its settings window, and only while it is an ordinary
// window (layer 0, or a layer that can't be read).
bool WindowListBuilder::isListedOwnWindow(const WindowServerWindow& row) {
    if (row.title != "Settings") return false;
    auto rows = ports_.windowServer.copyWindowInfo(kCGWindowListOptionIncludingWindow,
                                                   static_cast<std::uint32_t>(*row.windowId));
    if (!rows || rows->empty() || !rows->front().layer) return true;
    return *rows->front().layer == 0;
}

void WindowListBuilder::appendItems(int pid, std::vector<WindowServerWindow> rows, const AppInfo& app,
                                    const WindowListBuild& build, const DisplayList& displays,
                                    std::vector<TaskbarWindowItem>& items) {
    bool isFinder = app.bundleIdentifier == kFinderBundleIdentifier;
    if (rows.size() >= 2) {
        if (auto descriptors = ports_.accessibility.windowDescriptors(pid))
            rows = crossCheckWithAccessibility(rows, *descriptors, isFinder);
    }
    if (isFinder) {
        std::optional<std::int64_t> preferred;
        if (build.activeWindowId) {
            auto owner = build.tables.pidByWindowId.find(*build.activeWindowId);
            if (owner != build.tables.pidByWindowId.end() && owner->second == pid)
                preferred = build.activeWindowId;
        }
        rows = dedupeByBounds(rows, preferred);
    }
    bool isOwnApp = ports_.ownBundleIdentifier && app.bundleIdentifier == *ports_.ownBundleIdentifier;
    for (const auto& row : rows) {
        if (isOwnApp && !isListedOwnWindow(row)) continue;
        TaskbarWindowItem item;
        item.windowId = *row.windowId;
        item.bundleIdentifier = app.bundleIdentifier;
        item.name = app.name;
        item.path = app.path;
        item.iconBase64 = app.iconBase64;
        item.title = row.title.value_or(app.name);
        item.isMinimized = !row.isOnScreen;
        item.isActive = row.isOnScreen && build.activeWindowId == row.windowId;
        item.displayId = displayIdFor(row.bounds, displays);
        items.push_back(std::move(item));
    }
}

WindowListBuild WindowListBuilder::build(std::optional<std::int64_t> previousActiveWindowId) {
    auto apps = appInfoByPid();
    auto displays = activeDisplays();
    auto allRows = ports_.windowServer.copyWindowInfo(kAllWindows, 0);
    // The on-screen list serves both the on-screen set and the active window, read once per build.
    auto onScreenRows = ports_.windowServer.copyWindowInfo(kOnScreenWindows, 0);
    std::set<std::int64_t> onScreen;
    if (onScreenRows) {
        for (const auto& info : *onScreenRows) {
            if (info.number) onScreen.insert(*info.number);
        }
    }
    std::vector<WindowServerWindow> rows;
    if (allRows) {
        rows.reserve(allRows->size());
        for (const auto& info : *allRows)
            rows.push_back(serverWindowFromInfo(info, info.number && onScreen.contains(*info.number)));
    }
    WindowListBuild build;
    std::set<int> candidates;
    for (const auto& [pid, app] : apps) candidates.insert(pid);
    build.activeWindowId =
        onScreenRows ? activeWindowIdFrom(*onScreenRows, candidates, ports_.ownPid, previousActiveWindowId)
                     : previousActiveWindowId;
    auto byPid = rowPass(rows, apps, build.tables);
    for (auto& [pid, pidRows] : byPid)
        appendItems(pid, std::move(pidRows), apps.at(pid), build, displays, build.windows);
    sortWindowItems(build.windows);
    return build;
}

}  // namespace qvt
