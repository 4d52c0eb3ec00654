/*
 * Turns running applications, window server rows and Accessibility descriptors into sorted taskbar
 * items. The application list comes first, since its process IDs decide which rows count and its
 * positions index the row groups. The row pass then records windows in the lookup tables and
 * groups the rows that pass the skip rules; each group is cross-checked, thinned and written out
 * as items. Nothing is remembered between builds: the caller hands in the previous active window
 * and the spare items.
 */
#include "taskbar/windows/WindowListBuilder.h"

#include <algorithm>
#include <filesystem>

namespace qvt {

namespace {

constexpr std::uint32_t kAllWindows = kCGWindowListExcludeDesktopElements;
constexpr std::uint32_t kOnScreenWindows =
    kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;
constexpr std::int32_t kNoApp = -1;

// A path ending in a slash has an empty file name, so the folder before the slash supplies it:
// `/Applications/Foo.app/` gives `Foo`.
std::string bundleFileStem(const std::string& path) {
    auto name = std::filesystem::path(path).filename();
    if (name.empty()) name = std::filesystem::path(path).parent_path().filename();
    return name.stem().string();
}

// The position of the process's application in the list, else kNoApp.
std::int32_t appIndexOf(const WindowListBuilder::AppList& apps, int pid) {
    // A binary search, which relies on the ascending order that `appInfoByPid` leaves. For an
    // unknown ID it stops at the next larger one or at the end, so both are ruled out.
    auto it = std::lower_bound(apps.begin(), apps.end(), pid,
                               [](const auto& entry, int wanted) { return entry.first < wanted; });
    if (it == apps.end() || it->first != pid) return kNoApp;
    return static_cast<std::int32_t>(it - apps.begin());
}

std::vector<std::int64_t> sortedWindowNumbers(const std::vector<WindowInfo>& rows) {
    std::vector<std::int64_t> numbers;
    numbers.reserve(rows.size());
    for (const auto& info : rows) {
        if (info.number) numbers.push_back(*info.number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Groups the listed rows by application, keeping their front-to-back order within each.
WindowListBuilder::RowsByApp groupByApp(const std::vector<std::pair<std::uint32_t, std::int32_t>>& listed,
                                        std::size_t appCount) {
    // A counting sort. For rows of applications 0, 2, 0 among three applications, the counts are
    // 0, 2, 0, 1 and their running sums 0, 2, 2, 3: application 0 has positions 0 and 1,
    // application 1 an empty range, application 2 position 2.
    WindowListBuilder::RowsByApp groups;
    groups.begin.assign(appCount + 1, 0);
    for (const auto& [row, app] : listed) ++groups.begin[app + 1];
    for (std::size_t i = 1; i <= appCount; ++i) groups.begin[i] += groups.begin[i - 1];
    groups.rows.resize(listed.size());
    // The write positions are a copy, because advancing `begin` itself would lose where each range
    // starts.
    auto next = groups.begin;
    for (const auto& [row, app] : listed) groups.rows[next[app]++] = row;
    return groups;
}

// Applications taken in the order of their bundle identifiers, each with its rows in the order of
// their numbers, give the buttons already sorted, unless two processes share a bundle identifier.
std::vector<std::size_t> inButtonOrder(const WindowListBuilder::AppList& apps) {
    std::vector<std::size_t> order(apps.size());
    for (std::size_t a = 0; a < apps.size(); ++a) order[a] = a;
    std::stable_sort(order.begin(), order.end(), [&apps](std::size_t x, std::size_t y) {
        return apps[x].second.bundleIdentifier < apps[y].second.bundleIdentifier;
    });
    return order;
}

}  // namespace

WindowListBuilder::AppList WindowListBuilder::appInfoByPid() {
    AppList apps;
    auto running = ports_.workspace.runningApplications();
    apps.reserve(running.size());
    for (auto& app : running) {
        if (app.activationPolicy != ActivationPolicy::regular || !app.bundleIdentifier) continue;
        auto path =
            app.bundlePath ? app.bundlePath : ports_.workspace.pathForApplication(*app.bundleIdentifier);
        // An application with no path, neither its own nor one from the workspace, is left out,
        // and its windows with it.
        if (!path) continue;
        AppInfo info;
        info.bundleIdentifier = std::move(*app.bundleIdentifier);
        info.name = app.localizedName.empty() ? bundleFileStem(*path) : std::move(app.localizedName);
        info.iconBase64 = ports_.iconFor ? ports_.iconFor(*path) : std::string();
        info.path = std::move(*path);
        apps.emplace_back(app.processIdentifier, std::move(info));
    }
    // A later application with the same process ID replaces an earlier one.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Run backwards, `unique` keeps the last entry of each ID and gathers the kept ones at the end
    // of the list, so the front is what gets erased: 5a, 5b, 7 becomes 5b, 7. The sort before it
    // must be stable, or "last" would not mean the later application.
    auto kept = std::unique(apps.rbegin(), apps.rend(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    apps.erase(apps.begin(), kept.base());
    return apps;
}

DisplayList WindowListBuilder::activeDisplays() {
    DisplayList displays;
    auto ids = ports_.windowServer.activeDisplayList();
    // With no display list the result is empty, and `displayIdFor` then gives the items no
    // display.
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

std::vector<WindowServerWindow> WindowListBuilder::serverRows(
    std::optional<std::vector<WindowInfo>> allRows,
    const std::optional<std::vector<WindowInfo>>& onScreenRows) {
    std::vector<WindowServerWindow> rows;
    if (!allRows) return rows;
    // Without an on-screen list this stays empty, so every row counts as off screen.
    auto onScreen = onScreenRows ? sortedWindowNumbers(*onScreenRows) : std::vector<std::int64_t>{};
    rows.reserve(allRows->size());
    for (auto& info : *allRows) {
        bool isOnScreen = info.number && std::binary_search(onScreen.begin(), onScreen.end(), *info.number);
        rows.push_back(serverWindowFromInfo(std::move(info), isOnScreen));
    }
    return rows;
}

// Records the first row of every window ID of a listed application in the lookup tables, then
// keeps, front to back, the recorded rows that the skip rules let through.
WindowListBuilder::RowsByApp WindowListBuilder::rowPass(const std::vector<WindowServerWindow>& rows,
                                                        const AppList& apps, WindowLookupTables& tables) {
    std::vector<std::int32_t> appOfRow(rows.size(), kNoApp);
    std::vector<std::pair<std::int64_t, std::uint32_t>> byWindowId;
    byWindowId.reserve(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Later steps read the owner and window number of recorded rows unchecked, so rows lacking
        // either must drop out here.
        if (!row.ownerPID || !row.windowId || row.layer != 0) continue;
        appOfRow[i] = appIndexOf(apps, *row.ownerPID);
        if (appOfRow[i] != kNoApp) byWindowId.emplace_back(*row.windowId, i);
    }
    // Sorted by window ID and then position, the first entry of an ID is its frontmost row.
    std::sort(byWindowId.begin(), byWindowId.end());
    std::vector<WindowLookupEntry> entries;
    entries.reserve(byWindowId.size());
    std::vector<bool> isFirstOfId(rows.size(), false);
    for (const auto& [id, i] : byWindowId) {
        // If window 103 has rows 2 and 5, only row 2 is recorded, and row 5 is not listed even
        // when the skip rules reject row 2.
        if (!entries.empty() && entries.back().windowId == id) continue;
        isFirstOfId[i] = true;
        const auto& row = rows[i];
        entries.push_back({id, *row.ownerPID, row.bounds, row.title, row.isOnScreen});
    }
    tables = WindowLookupTables(std::move(entries));
    std::vector<std::pair<std::uint32_t, std::int32_t>> listed;
    listed.reserve(byWindowId.size());
    // Goes by row position again, since `byWindowId` is in ID order and the groups must stay front
    // to back. Rows skipped here remain in the tables, so a window can be found there without
    // having a button.
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        if (!isFirstOfId[i] || isIgnorableServerWindow(rows[i])) continue;
        if (apps[appOfRow[i]].second.bundleIdentifier == kFinderBundleIdentifier &&
            rows[i].title == "Desktop")
            continue;
        listed.emplace_back(i, appOfRow[i]);
    }
    return groupByApp(listed, apps.size());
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

void WindowListBuilder::appendItems(int pid, std::vector<WindowServerWindow>& rows, const AppInfo& app,
                                    const WindowListBuild& build, const DisplayList& displays,
                                    ItemWriter& items) {
    bool isFinder = app.bundleIdentifier == kFinderBundleIdentifier;
    // A single row leaves nothing to choose between, so the Accessibility call is spared. If no
    // descriptors can be had, the rows stay as they are.
    if (rows.size() >= 2) {
        if (auto descriptors = ports_.accessibility.windowDescriptors(pid))
            rows = crossCheckWithAccessibility(rows, *descriptors, isFinder);
    }
    if (isFinder) {
        std::optional<std::int64_t> preferred;
        // The active window is preferred only when this process owns it; `dedupeByBounds` then
        // keeps its row over others with the same bounds.
        if (build.activeWindowId && build.tables.pidByWindowId(*build.activeWindowId) == pid)
            preferred = build.activeWindowId;
        rows = dedupeByBounds(rows, preferred);
    }
    // Merging by bounds returns rows in the order of their groups, so the sort by ID has to follow
    // it.
    std::sort(rows.begin(), rows.end(),
              [](const auto& x, const auto& y) { return *x.windowId < *y.windowId; });
    bool isOwnApp = ports_.ownBundleIdentifier && app.bundleIdentifier == *ports_.ownBundleIdentifier;
    for (auto& row : rows) {
        if (isOwnApp && !isListedOwnWindow(row)) continue;
        // A spare item still holds an earlier window's values, so the assignments below must run
        // for each row, even when the new value is empty.
        TaskbarWindowItem& item = items.next();
        item.windowId = *row.windowId;
        item.bundleIdentifier.assign(app.bundleIdentifier);
        item.name.assign(app.name);
        item.path.assign(app.path);
        item.iconBase64.assign(app.iconBase64);
        item.title.assign(row.title ? *row.title : app.name);
        item.isMinimized = !row.isOnScreen;
        // The active ID may be carried over from an earlier build and its window off screen by
        // now, so an item is never both minimized and active.
        item.isActive = row.isOnScreen && build.activeWindowId == row.windowId;
        item.displayId = displayIdFor(row.bounds, displays);
    }
}

WindowListBuild WindowListBuilder::build(std::optional<std::int64_t> previousActiveWindowId) {
    return build(previousActiveWindowId, {});
}

WindowListBuild WindowListBuilder::build(std::optional<std::int64_t> previousActiveWindowId,
                                         std::vector<TaskbarWindowItem> spareItems) {
    auto apps = appInfoByPid();
    auto displays = activeDisplays();
    auto allRows = ports_.windowServer.copyWindowInfo(kAllWindows, 0);
    // The on-screen list serves both the on-screen set and the active window, read once per build.
    auto onScreenRows = ports_.windowServer.copyWindowInfo(kOnScreenWindows, 0);
    WindowListBuild build;
    auto isCandidate = [&apps](int pid) { return appIndexOf(apps, pid) != kNoApp; };
    build.activeWindowId =
        onScreenRows ? activeWindowIdFrom(*onScreenRows, isCandidate, ports_.ownPid, previousActiveWindowId)
                     : previousActiveWindowId;
    auto rows = serverRows(std::move(allRows), onScreenRows);
    // Must run before the rows are moved out below, because the tables take their titles from
    // them.
    auto byApp = rowPass(rows, apps, build.tables);
    build.windows = std::move(spareItems);
    build.windows.reserve(byApp.rows.size());
    ItemWriter items{build.windows};
    std::vector<WindowServerWindow> appRows;
    for (auto a : inButtonOrder(apps)) {
        if (byApp.begin[a] == byApp.begin[a + 1]) continue;
        appRows.clear();
        for (auto i = byApp.begin[a]; i < byApp.begin[a + 1]; ++i)
            appRows.push_back(std::move(rows[byApp.rows[i]]));
        appendItems(apps[a].first, appRows, apps[a].second, build, displays, items);
    }
    // Leftover spares must go before the sort, which would mix them in: writing 9 items over 12
    // leaves 3 to drop.
    items.finish();
    // Needed when processes share a bundle identifier: windows 7 and 20 of one and 9 of the other
    // arrive as 7, 20, 9 and become 7, 9, 20.
    sortWindowItems(build.windows);
    return build;
}

}  // namespace qvt
