// WindowListBuilder: one build of the taskbar's window list from the workspace's regular
// applications, the window server's rows and, for applications with several rows, Accessibility.
//
//   WindowListBuilder builder({workspace, windowServer, ax, iconFor, ownPid, ownBundleIdentifier});
//   WindowListBuild build = builder.build(previousActiveWindowId);
//
// A build reads the platform and changes nothing; it also fills the lookup tables the window actions
// use to find windows again. It runs on every poll, so it works on flat arrays rather than maps and
// moves each row's text along instead of copying it. Thread affinity: any thread (the provider runs
// it on its poll queue).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "taskbar/windows/AccessibilityOperations.h"
#include "taskbar/windows/WindowListRules.h"

namespace qvt {

class WindowListBuilder {
public:
    using IconLookup = std::function<std::string(const std::string& bundlePath)>;
    struct Ports {
        Workspace& workspace;
        WindowServer& windowServer;
        AccessibilityOperations& accessibility;
        IconLookup iconFor;
        int ownPid = 0;
        std::optional<std::string> ownBundleIdentifier;
    };
    // The regular applications by process ID, ascending, one per ID.
    using AppList = std::vector<std::pair<int, AppInfo>>;
    // The rows each application lists, front to back: the row positions of application `i` (in
    // `AppList` order) are `rows[begin[i]]` up to `rows[begin[i + 1]]`.
    struct RowsByApp {
        std::vector<std::uint32_t> rows;
        std::vector<std::uint32_t> begin;
    };

    explicit WindowListBuilder(Ports ports) : ports_(std::move(ports)) {}

    WindowListBuild build(std::optional<std::int64_t> previousActiveWindowId);
    // The same, writing the items over those of an earlier list that is no longer needed, so that
    // their text reuses its storage.
    WindowListBuild build(std::optional<std::int64_t> previousActiveWindowId,
                          std::vector<TaskbarWindowItem> spareItems);

    // The active window among the windows of the candidate processes, else the previous one.
    std::optional<std::int64_t> activeWindowId(const std::set<int>& candidatePids,
                                               std::optional<std::int64_t> previous);

    AppList appInfoByPid();
    DisplayList activeDisplays();

private:
    std::vector<WindowServerWindow> serverRows(std::optional<std::vector<WindowInfo>> allRows,
                                               const std::optional<std::vector<WindowInfo>>& onScreenRows);
    RowsByApp rowPass(const std::vector<WindowServerWindow>& rows, const AppList& apps,
                      WindowLookupTables& tables);
    // Items written in place over spare ones, then appended; `finish` drops the spares left over.
    struct ItemWriter {
        std::vector<TaskbarWindowItem>& items;
        std::size_t used = 0;
        TaskbarWindowItem& next() {
            if (used == items.size()) items.emplace_back();
            return items[used++];
        }
        void finish() { items.resize(used); }
    };
    void appendItems(int pid, std::vector<WindowServerWindow>& rows, const AppInfo& app,
                     const WindowListBuild& build, const DisplayList& displays, ItemWriter& items);
    bool isListedOwnWindow(const WindowServerWindow& row);

    Ports ports_;
};

}  // namespace qvt
