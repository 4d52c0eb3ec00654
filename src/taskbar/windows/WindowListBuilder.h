// WindowListBuilder: one build of the taskbar's window list from the workspace's regular
// applications, the window server's rows and, for applications with several rows, Accessibility.
//
//   WindowListBuilder builder({workspace, windowServer, ax, iconFor, ownPid, ownBundleIdentifier});
//   WindowListBuild build = builder.build(previousActiveWindowId);
//
// A build reads the platform and changes nothing; it also fills the lookup tables the window actions
// use to find windows again. Thread affinity: any thread (the provider runs it on its poll queue).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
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

    explicit WindowListBuilder(Ports ports) : ports_(std::move(ports)) {}

    WindowListBuild build(std::optional<std::int64_t> previousActiveWindowId);

    // The active window among the windows of the candidate processes, else the previous one.
    std::optional<std::int64_t> activeWindowId(const std::set<int>& candidatePids,
                                               std::optional<std::int64_t> previous);

    std::map<int, AppInfo> appInfoByPid();
    DisplayList activeDisplays();

private:
    using RowsByPid = std::map<int, std::vector<WindowServerWindow>>;

    RowsByPid rowPass(const std::vector<WindowServerWindow>& rows, const std::map<int, AppInfo>& apps,
                      WindowLookupTables& tables);
    void appendItems(int pid, std::vector<WindowServerWindow> rows, const AppInfo& app,
                     const WindowListBuild& build, const DisplayList& displays,
                     std::vector<TaskbarWindowItem>& items);
    bool isListedOwnWindow(const WindowServerWindow& row);

    Ports ports_;
};

}  // namespace qvt
