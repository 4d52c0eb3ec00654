// The menu of an application's taskbar button: its entries by the application's state (pinned,
// running, its windows, a minimised target) and what each does.
#include "app/ContextMenuRequestHandlers.h"

#include <map>
#include <set>

namespace qvt {

namespace {

// What the menu may offer for an application that can open windows from it. An application without
// this value gets neither entry nor their divider.
struct NewWindowSupport {
    bool newWindow;
    bool privateWindow;
};

// Matches bundle identifiers exactly, so another release channel of a listed browser needs its own
// line. The Finder is handled apart because it has no private windows.
std::optional<NewWindowSupport> newWindowSupport(const std::string& bundleIdentifier) {
    static const std::set<std::string> browsers{"com.apple.Safari",
                                                "com.google.Chrome",
                                                "com.google.Chrome.canary",
                                                "com.microsoft.edgemac",
                                                "com.microsoft.edgemac.canary",
                                                "org.mozilla.firefox",
                                                "org.mozilla.firefoxdeveloperedition"};
    if (bundleIdentifier == "com.apple.finder") return NewWindowSupport{true, false};
    if (browsers.contains(bundleIdentifier)) return NewWindowSupport{true, true};
    return std::nullopt;
}

TaskbarContextMenuItem item(std::string id, std::string title, std::string image,
                            std::function<void()> action, bool isDestructive = false) {
    return {.id = std::move(id),
            .title = std::move(title),
            .systemImageName = std::move(image),
            .isDestructive = isDestructive,
            .action = std::move(action)};
}

// Moves the entries over one by one, since they carry their actions with them; `more` is taken by
// value and is used up.
void append(std::vector<TaskbarContextMenuEntry>& to, std::vector<TaskbarContextMenuEntry> more) {
    for (auto& entry : more) to.push_back(std::move(entry));
}

}  // namespace

// The first match wins when several instances of an application run. An application without a
// bundle identifier never matches, as an empty optional does not equal a string.
std::optional<RunningApplication> ContextMenuRequestHandlers::runningApplication(
    const std::string& bundleIdentifier) const {
    for (auto& app : d_.workspace.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier) return app;
    }
    return std::nullopt;
}

// Keeps the snapshot's order, which becomes the order of the menu's window list. No snapshot
// source, no snapshot and no matching window all give an empty list, so the menu then simply lacks
// its window entries.
std::vector<TaskbarWindowItem> ContextMenuRequestHandlers::windowsOf(const std::string& bundleIdentifier) {
    std::vector<TaskbarWindowItem> windows;
    auto snapshot = d_.windowSnapshot ? d_.windowSnapshot() : std::nullopt;
    if (!snapshot) return windows;
    for (const auto& window : snapshot->windows) {
        if (window.bundleIdentifier == bundleIdentifier) windows.push_back(window);
    }
    return windows;
}

// Picks the window that the minimise and close entries act on. The requested window wins even when
// minimised; otherwise the first one not minimised, and failing that the first of all. With
// windows 7 (minimised) and 9, asking for 7 gives 7, while asking for nothing, or for a window
// since closed, gives 9.
std::optional<TaskbarWindowItem> ContextMenuRequestHandlers::targetWindow(
    const std::vector<TaskbarWindowItem>& windows, std::optional<std::int64_t> windowId) {
    if (windows.empty()) return std::nullopt;
    if (windowId) {
        for (const auto& window : windows) {
            if (window.windowId == *windowId) return window;
        }
    }
    for (const auto& window : windows) {
        if (!window.isMinimized) return window;
    }
    return windows.front();
}

// Builds the menu from top to bottom, so the order of the pushes is the order shown. For an
// unpinned application outside `newWindowSupport`, with a known path and two open windows, that
// is: both windows, "Show all windows", a divider, pin, reveal, a divider, minimise or maximise,
// close all, a divider, close, quit.
std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::taskbarAppMenuEntries(
    const std::string& bundleIdentifier, const std::optional<std::string>& givenPath,
    std::optional<std::int64_t> windowId) {
    auto pin = d_.findPin ? d_.findPin(bundleIdentifier) : std::nullopt;
    // The caller's path goes before the pin's. For a running application its bundle path is the
    // last resort, so the reveal entry is missing only when all three are absent.
    std::optional<std::string> path = givenPath ? givenPath : pin ? pin->path : std::nullopt;
    auto running = runningApplication(bundleIdentifier);
    if (!running) return notRunningMenuEntries(bundleIdentifier, pin.has_value(), path);

    // Revealing names the bundle, so the Finder shows the copy that runs.
    if (!path) path = running->bundlePath;
    Entries entries = newWindowMenuEntries(*running);
    auto windows = windowsOf(bundleIdentifier);
    // A single window needs no list to choose from; the entries for the target window below
    // already cover it.
    if (windows.size() >= 2) {
        append(entries, windowListMenuEntries(*running, windows));
        entries.push_back(showAllWindowsMenuEntry(*running));
        entries.push_back(TaskbarContextMenuDivider{"divider-window-list"});
    }
    entries.push_back(pinMenuEntry(bundleIdentifier, pin.has_value(), path));
    if (path) {
        entries.push_back(item("reveal", "Reveal in Finder", "folder",
                               acting(&ApplicationActions::reveal, appPayload(bundleIdentifier, path))));
    }
    // Nothing when the application has no windows. The menu then goes from pin and reveal straight
    // to the divider and quit.
    auto target = targetWindow(windows, windowId);
    if (target) append(entries, windowStateMenuEntries(*target, windows.size()));
    entries.push_back(TaskbarContextMenuDivider{"divider-closing"});
    if (target) {
        entries.push_back(
            item("close-window", "Close window", "xmark.square",
                 onWindowQueue([id = target->windowId](MenuWindowActions& a) { a.closeWindow(id); }), true));
    }
    auto quit = item("quit", "Quit", "power", acting(&ApplicationActions::quit, appPayload(bundleIdentifier, path)));
    quit.alternate = TaskbarContextMenuItemAlternate{
        "Force Quit", "bolt.fill", true, acting(&ApplicationActions::forceQuit, appPayload(bundleIdentifier, path))};
    entries.push_back(std::move(quit));
    return entries;
}

// Makes menus ahead for the applications that have windows in the snapshot, and skips those whose
// description has not changed since the last call. The description is one string per application,
// compared with the one kept in `madeAheadFrom_`. Whatever else should cause a menu to be remade
// has to be added to that string.
void ContextMenuRequestHandlers::prepareTaskbarAppMenus(const TaskbarWindowSnapshot& snapshot) {
    ContextMenus* menus = d_.menus ? d_.menus() : nullptr;
    if (!menus) return;
    // Each application's windows as its menu shows them, and whether it is pinned.
    std::map<std::string, std::string> madeFrom;
    for (const auto& window : snapshot.windows) {
        if (window.bundleIdentifier.empty()) continue;
        std::string& from = madeFrom[window.bundleIdentifier];
        // Window 42, minimised and titled "Notes", adds "42m:Notes" and a line break. The windows
        // are added in snapshot order, so a mere reordering also remakes the menu, whose list
        // follows that order.
        from += std::to_string(window.windowId) + (window.isMinimized ? "m" : "") +
                (window.isActive ? "a" : "") + ":" + window.title + '\n';
    }
    for (auto& [bundleIdentifier, from] : madeFrom) {
        from += d_.findPin && d_.findPin(bundleIdentifier) ? "pinned" : "";
        // An application seen for the first time gets an empty string from the lookup. Its own
        // description holds at least one window line, so the two differ and its menu is made.
        if (madeAheadFrom_[bundleIdentifier] == from) continue;
        menus->prepareTaskbarContextMenu(taskbarAppMenuEntries(bundleIdentifier, std::nullopt, std::nullopt));
    }
    // Replacing the whole map drops applications that no longer have windows, so their menus are
    // made again when they come back.
    madeAheadFrom_ = std::move(madeFrom);
}

// Without a process there is nothing to quit and no window to act on, so opening takes the first
// place. The divider is added together with the reveal entry, which keeps it from ending the menu
// when no path is known.
std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::notRunningMenuEntries(
    const std::string& bundleIdentifier, bool isPinned, const std::optional<std::string>& path) {
    Entries entries{
        item("open", "Open", "arrow.up.forward.square",
             acting(&ApplicationActions::activate, appPayload(bundleIdentifier, path))),
        pinMenuEntry(bundleIdentifier, isPinned, path),
    };
    if (path) {
        entries.push_back(TaskbarContextMenuDivider{"divider-reveal"});
        entries.push_back(item("reveal", "Reveal in Finder", "folder",
                               acting(&ApplicationActions::reveal, appPayload(bundleIdentifier, path))));
    }
    return entries;
}

// Unpinning sends the bundle identifier alone, while pinning also passes the path on.
TaskbarContextMenuItem ContextMenuRequestHandlers::pinMenuEntry(const std::string& bundleIdentifier,
                                                                bool isPinned,
                                                                const std::optional<std::string>& path) {
    if (isPinned) {
        return item("unpin", "Unpin from taskbar", "pin.slash",
                    acting(&ApplicationActions::unpin, JSONValue::Object{{"bundleId", bundleIdentifier}}));
    }
    return item("pin", "Pin to taskbar", "pin.fill",
                acting(&ApplicationActions::pin, appPayload(bundleIdentifier, path)));
}

// Empty for an application without a bundle identifier or outside `newWindowSupport`. The divider
// is part of the result, so the caller can append it without checking whether anything came
// before.
std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::newWindowMenuEntries(
    const RunningApplication& app) {
    Entries entries;
    if (!app.bundleIdentifier) return entries;
    auto support = newWindowSupport(*app.bundleIdentifier);
    if (!support) return entries;
    const std::string pid = std::to_string(app.processIdentifier);
    // The actions run after this call has returned and may outlive the handlers, so they hold them
    // weakly and do nothing once they are gone. `app` is copied for the same reason.
    auto weak = weak_from_this();
    entries.push_back(item("new-window-" + pid, "New window", "plus.rectangle.on.rectangle", [weak, app] {
        auto self = weak.lock();
        if (self && self->d_.shellActions) self->d_.shellActions->openFinder(app);
    }));
    if (support->privateWindow) {
        entries.push_back(item("private-window-" + pid, "New private window", "lock.rectangle", [weak, app] {
            if (auto self = weak.lock()) self->openPrivateBrowserWindow(app);
        }));
    }
    entries.push_back(TaskbarContextMenuDivider{"divider-browser"});
    return entries;
}

std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::windowListMenuEntries(
    const RunningApplication& app, const std::vector<TaskbarWindowItem>& windows) {
    Entries entries;
    const std::string pid = std::to_string(app.processIdentifier);
    for (const auto& window : windows) {
        // Process and window numbers together form the entry's id: window 42 of process 310
        // becomes "window-310-42". Titles may repeat, so they could not tell entries apart.
        entries.push_back(item("window-" + pid + "-" + std::to_string(window.windowId), window.title,
                               window.isActive ? "checkmark" : "rectangle.on.rectangle",
                               [weak = weak_from_this(), window] {
                                   if (auto self = weak.lock()) self->menuFocusWindowOrActivateApp(window);
                               }));
    }
    return entries;
}

TaskbarContextMenuItem ContextMenuRequestHandlers::showAllWindowsMenuEntry(const RunningApplication& app) {
    return item("show-all-" + std::to_string(app.processIdentifier), "Show all windows",
                "rectangle.on.rectangle", [weak = weak_from_this(), app] {
                    auto self = weak.lock();
                    if (self && self->d_.shellActions) self->d_.shellActions->showAppExpose(app);
                });
}

// Opens with its own divider, so it is called only when there is a target window. `windowCount` is
// the number of all the application's windows, not just of the target.
std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::windowStateMenuEntries(
    const TaskbarWindowItem& target, std::size_t windowCount) {
    Entries entries{TaskbarContextMenuDivider{"divider-window-actions"}};
    const std::int64_t id = target.windowId;
    // The choice is fixed when the menu is built; an action does not look again at the window's
    // state.
    if (target.isMinimized) {
        entries.push_back(item("maximize-" + std::to_string(id), "Maximize", "rectangle.expand.vertical",
                               onWindowQueue([id](MenuWindowActions& a) { a.activateWindow(id); })));
    } else {
        entries.push_back(
            item("minimize-" + std::to_string(id), "Minimize", "minus.square",
                 onWindowQueue([id](MenuWindowActions& a) { a.setWindowMinimized(id, true); })));
    }
    // Closing everything goes by bundle identifier instead of by the listed numbers, so the
    // windows are determined when the action runs.
    if (windowCount >= 2) {
        entries.push_back(item("close-all", "Close all windows", "xmark.square",
                               onWindowQueue([bundleId = target.bundleIdentifier](MenuWindowActions& a) {
                                   a.closeAllWindows(bundleId);
                               })));
    }
    return entries;
}

}  // namespace qvt
