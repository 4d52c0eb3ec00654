// ContextMenuRequestHandlers: the requests that open the native menus ("taskbar.contextMenu",
// "taskbar.emptyContextMenu", "tray.contextMenu"), the entries those menus have by application
// state, and what each entry does.
//
//   auto menus = ContextMenuRequestHandlers::create({.runtime = runtime, ..., .appActions = actions});
//   menus->registerRows(table);
//   auto entries = menus->taskbarAppMenuEntries("com.apple.Safari", std::nullopt, 4711);
//
// Rows that stand for an application request (open, reveal, quit, force quit, Login Items, pin,
// unpin) act
// through the application actions with the payload the web application would send (the taskbar
// publishing what changed, as for a request), and nobody reads the outcome; without an action the row does nothing visible. Window rows act on the window-action
// queue, and the list is polled again afterwards; a fallback that activates an application hops back
// to the main queue first. Both requests answer "window_unavailable" when no menu could be shown.
//
// Every action holds the area weakly and does nothing once it is gone.
// Thread affinity: main queue only (the window actions aside).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/json/JSONValue.h"
#include "foundation/settings/SettingsStore.h"
#include "panels/ContextMenus.h"
#include "panels/menus/TaskbarContextMenuEntry.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"
#include "services/system/TaskbarSystemActions.h"
#include "taskbar/windows/TaskbarWindowItem.h"

namespace qvt {

// What the menus ask of the taskbar's window list; the actions run on the window-action queue.
class MenuWindowActions {
public:
    virtual ~MenuWindowActions() = default;
    // True when the window came forward.
    virtual bool activateWindow(std::int64_t windowId) = 0;
    virtual void setWindowMinimized(std::int64_t windowId, bool minimized) = 0;
    virtual void closeWindow(std::int64_t windowId) = 0;
    virtual void closeAllWindows(const std::string& bundleIdentifier) = 0;
    // Polls the list again (main queue).
    virtual void refreshNow() = 0;
};

class ContextMenuRequestHandlers : public std::enable_shared_from_this<ContextMenuRequestHandlers> {
public:
    // A pinned application's record; nothing from `findPin` means it is not pinned.
    struct Pin {
        std::optional<std::string> path;
    };
    // The application-wide commands of the empty-area menu.
    struct AppCommands {
        std::function<void()> openActivityMonitor;
        std::function<void()> relaunch;
        std::function<void()> terminate;
    };
    // What the application rows do, each with the payload the matching bridge request takes.
    struct ApplicationActions {
        std::function<void(const JSONValue::Object& payload)> activate;
        std::function<void(const JSONValue::Object& payload)> reveal;
        std::function<void(const JSONValue::Object& payload)> quit;
        std::function<void(const JSONValue::Object& payload)> forceQuit;
        std::function<void()> openLoginItems;
        std::function<void(const JSONValue::Object& payload)> pin;
        std::function<void(const JSONValue::Object& payload)> unpin;
    };

    struct Dependencies {
        Runtime& runtime;
        Workspace& workspace;
        SettingsStore& settingsStore;
        std::shared_ptr<TaskbarSystemActions> shellActions;
        std::function<std::optional<Pin>(const std::string& bundleIdentifier)> findPin;
        std::function<std::optional<TaskbarWindowSnapshot>()> windowSnapshot;
        std::shared_ptr<MenuWindowActions> windowActions;
        // The window-action queue, made on first use.
        std::function<std::shared_ptr<DispatchQueue>()> windowActionQueue;
        ApplicationActions appActions;
        // The native menus once the panels are made; none before launch.
        std::function<ContextMenus*()> menus;
        // Opens the settings panel for the requesting page and shows its taskbar tab.
        std::function<void(const std::shared_ptr<WebView>&)> openTaskbarSettings;
        AppCommands appCommands;
    };

    static constexpr Size kDefaultTrayMenuSize{220, 220};

    static std::shared_ptr<ContextMenuRequestHandlers> create(Dependencies dependencies);
    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleTaskbarContextMenu(const BridgeCall& call);
    BridgeResponse handleTaskbarEmptyContextMenu(const BridgeCall& call);
    BridgeResponse handleTrayContextMenu(const BridgeCall& call);

    std::vector<TaskbarContextMenuEntry> taskbarEmptyAreaMenuEntries(const std::shared_ptr<WebView>& webView);
    std::vector<TaskbarContextMenuEntry> taskbarAppMenuEntries(const std::string& bundleIdentifier,
                                                               const std::optional<std::string>& path,
                                                               std::optional<std::int64_t> windowId);
    // Has the menu of each application with windows in `snapshot` made ahead, so that a right click
    // on its button finds the menu drawn already; one whose windows and pin did not change since
    // it was last made is left as it is.
    void prepareTaskbarAppMenus(const TaskbarWindowSnapshot& snapshot);
    // "taskbar.autoHide" turned over as a quick toggle: the store's observers lay the panels out
    // again and publish "settings.changed", and leave the Dock and trackpad as they are.
    void toggleTaskbarAutoHide();

    // {"bundleId"} plus "path" when one is known.
    static JSONValue::Object appPayload(const std::string& bundleIdentifier,
                                        const std::optional<std::string>& path);

private:
    explicit ContextMenuRequestHandlers(Dependencies dependencies);
    using Entries = std::vector<TaskbarContextMenuEntry>;

    // Entry pieces.
    TaskbarContextMenuItem pinMenuEntry(const std::string& bundleIdentifier, bool isPinned,
                                        const std::optional<std::string>& path);
    Entries newWindowMenuEntries(const RunningApplication& app);
    Entries windowListMenuEntries(const RunningApplication& app,
                                  const std::vector<TaskbarWindowItem>& windows);
    TaskbarContextMenuItem showAllWindowsMenuEntry(const RunningApplication& app);
    Entries windowStateMenuEntries(const TaskbarWindowItem& target, std::size_t windowCount);
    Entries notRunningMenuEntries(const std::string& bundleIdentifier, bool isPinned,
                                  const std::optional<std::string>& path);
    std::vector<TaskbarWindowItem> windowsOf(const std::string& bundleIdentifier);
    static std::optional<TaskbarWindowItem> targetWindow(const std::vector<TaskbarWindowItem>& windows,
                                                         std::optional<std::int64_t> windowId);
    std::optional<RunningApplication> runningApplication(const std::string& bundleIdentifier) const;

    // Actions.
    using ApplicationAction = std::function<void(const JSONValue::Object&)> ApplicationActions::*;
    // A row's action: the application action with the payload, while this area exists.
    std::function<void()> acting(ApplicationAction action, JSONValue::Object payload);
    std::function<void()> openingLoginItems();
    std::function<void()> onWindowQueue(std::function<void(MenuWindowActions&)> action);
    void performOnTaskbarWindowActionQueue(std::function<void(MenuWindowActions&)> action);
    void menuFocusWindowOrActivateApp(const TaskbarWindowItem& window);
    void openPrivateBrowserWindow(const RunningApplication& app);
    BridgeResponse showTaskbarMenu(const BridgeCall& call, Entries entries, const Rect& anchor);

    Dependencies d_;
    // For each application whose menu was made ahead, what it was made from (its windows and pin),
    // so that an unchanged one is not made again.
    std::map<std::string, std::string> madeAheadFrom_;
};

}  // namespace qvt
