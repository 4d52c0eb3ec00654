// The native menus' requests and entries: which rows a menu has by application state, the Option
// alternates, and what each row does on the simulated Mac.
#include <gtest/gtest.h>

#include "app/ContextMenuRequestHandlers.h"
#include "app/SettingsReaction.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimWebView.h"
#include "support/NullAppEvents.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Counts the announcements of changed settings; the other events go to the base class.
struct RecordingEvents final : test::NullAppEvents {
    void publishSettingsChanged(const SettingsSnapshot&) override { ++settingsChanged; }
    int settingsChanged = 0;
};

// Writes the calls of all kinds into one list, so a test can check their order across kinds.
// Nothing happens to a window; `activates` sets whether bringing one forward is reported as
// successful.
struct FakeWindowActions final : MenuWindowActions {
    bool activateWindow(std::int64_t id) override {
        calls.push_back("activate " + std::to_string(id));
        return activates;
    }
    void setWindowMinimized(std::int64_t id, bool minimized) override {
        calls.push_back("minimize " + std::to_string(id) + (minimized ? " on" : " off"));
    }
    void closeWindow(std::int64_t id) override { calls.push_back("close " + std::to_string(id)); }
    void closeAllWindows(const std::string& bundleId) override { calls.push_back("close all " + bundleId); }
    void refreshNow() override { calls.push_back("refresh"); }
    std::vector<std::string> calls;
    bool activates = true;
};

// The path is the same for each window and belongs to no application that a test launches. When it
// turns up in a payload, the path was taken from the window's record.
TaskbarWindowItem window(std::int64_t id, std::string bundleId, std::string title, bool minimized = false,
                         bool active = false) {
    return {.windowId = id,
            .bundleIdentifier = std::move(bundleId),
            .path = "/Applications/X.app",
            .title = std::move(title),
            .isMinimized = minimized,
            .isActive = active};
}

// The native menus, recording what they were asked to show.
struct RecordingContextMenus final : ContextMenus {
    // The entries are recorded even when `showsMenus` is false, so a refused menu can still be
    // inspected. The result is what the request handler turns into its answer.
    bool showTaskbarContextMenu(const std::shared_ptr<WebView>&, std::vector<TaskbarContextMenuEntry> entries,
                                const Rect& anchor) override {
        taskbarMenu = std::move(entries);
        menuAnchor = anchor;
        return showsMenus;
    }
    void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) override {
        preparedMenus.push_back(std::move(entries));
    }
    // The request is taken apart because the tests check its parts one at a time. `menuAnchor` is
    // shared with the taskbar menu and holds the anchor of whichever came last.
    bool showTrayContextMenu(const std::shared_ptr<WebView>&, TrayMenuRequest request) override {
        trayMenuName = request.appName;
        trayMenu = std::move(request.actions);
        menuAnchor = request.anchor;
        trayMenuSize = request.size;
        return showsMenus;
    }

    // False plays a page in no window.
    bool showsMenus = true;
    // Empty until a menu is first asked for, which keeps "never asked" apart from "asked with no
    // entries".
    std::optional<std::vector<TaskbarContextMenuEntry>> taskbarMenu;
    // The taskbar menus made ahead, in order.
    std::vector<std::vector<TaskbarContextMenuEntry>> preparedMenus;
    std::optional<std::string> trayMenuName;
    TrayContextMenuActions trayMenu;
    Rect menuAnchor;
    Size trayMenuSize;
};

// Builds the menu requests over a simulated Mac, with recorders where the rest of the application
// would be. The callbacks read the fixture's members when they are called, not when they are made.
// A test can therefore change `pins`, `windows` or `nativeMenus` at any point and the next menu
// follows.
class ContextMenuRequestsTest : public ::testing::Test {
public:
    ContextMenuRequestsTest() {
        // This has to come before the menus are made, because they take the shell actions as one
        // of their parts.
        shell = TaskbarSystemActions::create({mac.runtime, mac.log, mac.workspace, mac.windowServer,
                                              mac.accessibility, mac.preferences, mac.files});
        menus = ContextMenuRequestHandlers::create({
            .runtime = mac.runtime,
            .workspace = mac.workspace,
            .settingsStore = settings,
            .shellActions = shell,
            .findPin = [this](const std::string& id) -> std::optional<ContextMenuRequestHandlers::Pin> {
                // Two kinds of absence are told apart: no value at all means the application is
                // not pinned, while a pin with an empty path means it is pinned without a known
                // location.
                auto it = pins.find(id);
                if (it == pins.end()) return std::nullopt;
                return ContextMenuRequestHandlers::Pin{it->second};
            },
            .windowSnapshot = [this] { return windows; },
            .windowActions = windowActions,
            .windowActionQueue = [this] { return actionQueue; },
            .appActions = {.activate = recording("app.activate"),
                           .reveal = recording("app.reveal"),
                           .quit = recording("app.quit"),
                           .forceQuit = recording("app.forceQuit"),
                           .openLoginItems = [this] { record("system.openLoginItems", std::nullopt); },
                           .pin = recording("taskbar.pin"),
                           .unpin = recording("taskbar.unpin")},
            .menus = [this] { return nativeMenus.get(); },
            .openTaskbarSettings =
                [this](const std::shared_ptr<WebView>& v) { settingsOpenedFor.push_back(v); },
        });
    }

    // The application actions the menus ask for, recorded by the request they stand for.
    void record(std::string method, const std::optional<JSONValue::Object>& payload) {
        // A request without a payload is recorded as a JSON null, which is what opening the login
        // items is compared with.
        handlerCalls.emplace_back(std::move(method), payload ? JSONValue(*payload) : JSONValue());
        // Kept in step with `handlerCalls`: entry n tells whether call n was made on the main
        // queue.
        calledOnMain.push_back(mac.runtime.mainQueue().isCurrent());
    }
    // The method name is copied into the returned function, since that function is called long
    // after this one has returned.
    std::function<void(const JSONValue::Object&)> recording(std::string method) {
        return [this, method](const JSONValue::Object& payload) { record(method, payload); };
    }

    // The bundle identifier serves as the name too. Without a path the process has no known
    // bundle, and the tests use that to leave out the reveal row.
    RunningApplication run(const std::string& bundleId,
                           std::optional<std::string> bundlePath = std::nullopt) {
        return mac.workspace.launchProcess(
            {.bundleIdentifier = bundleId, .localizedName = bundleId, .bundlePath = std::move(bundlePath)});
    }

    // "id|title|image" with "!" for destructive rows; dividers as "-id".
    static std::vector<std::string> summary(const std::vector<TaskbarContextMenuEntry>& entries) {
        // Turns entries into lines that can be compared and read in a failure message. Alternates
        // and actions are not part of a line, so tests that care about them look the row up with
        // `find`. Each item is also required to be enabled.
        std::vector<std::string> lines;
        for (const auto& entry : entries) {
            if (auto* d = std::get_if<TaskbarContextMenuDivider>(&entry)) {
                lines.push_back("-" + d->id);
                continue;
            }
            const auto& i = std::get<TaskbarContextMenuItem>(entry);
            EXPECT_TRUE(i.isEnabled);
            lines.push_back(i.id + "|" + i.title + "|" + i.systemImageName + (i.isDestructive ? "!" : ""));
        }
        return lines;
    }
    // The result refers into `entries`, so the list has to outlive it. A temporary list is good
    // only until the end of the statement that makes it.
    static const TaskbarContextMenuItem& find(const std::vector<TaskbarContextMenuEntry>& entries,
                                              const std::string& id) {
        for (const auto& entry : entries) {
            if (auto* i = std::get_if<TaskbarContextMenuItem>(&entry); i && i->id == id) return *i;
        }
        // There is no row to refer to, so an exception ends the test; GoogleTest reports it as a
        // failure.
        throw std::runtime_error("no row " + id);
    }
    // Calls a handler directly through a member pointer, past the bridge and the method table, so
    // the method name in the call is a mere filler. The id and the page are named locals so that
    // they live through the whole call.
    BridgeResponse send(BridgeResponse (ContextMenuRequestHandlers::*handler)(const BridgeCall&),
                        std::optional<JSONValue::Object> payload) {
        const std::string id = "1";
        std::shared_ptr<WebView> page = view;
        return ((*menus).*handler)(BridgeCall{id, "method", payload, page});
    }
    // A valid anchor, with a width and height above zero. Tests change a copy of it to get an
    // invalid one.
    static JSONValue::Object anchor() { return {{"x", 10}, {"y", 4}, {"width", 40}, {"height", 40}}; }

    // Members are built in the order they are declared and destroyed in reverse. The Mac comes
    // first because the settings, the queue, the Dock controller and the trackpad manager are all
    // made from its parts.
    sim::SimMac mac;
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
    RecordingEvents events;
    std::map<std::string, std::optional<std::string>> pins;
    std::optional<TaskbarWindowSnapshot> windows;
    std::shared_ptr<FakeWindowActions> windowActions = std::make_shared<FakeWindowActions>();
    std::vector<std::pair<std::string, JSONValue>> handlerCalls;
    std::vector<bool> calledOnMain;
    std::vector<std::shared_ptr<WebView>> settingsOpenedFor;
    // Held by pointer so that a test can set it to null and play an application whose native menus
    // do not exist yet.
    std::unique_ptr<RecordingContextMenus> nativeMenus = std::make_unique<RecordingContextMenus>();
    int layouts = 0;
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
    // A serial queue of its own, apart from the main queue, so tests can tell on which of the two
    // an action runs.
    std::shared_ptr<DispatchQueue> actionQueue = mac.runtime.makeSerialQueue(
        "com.quorvantile.macos.taskbarwindow.actions", QualityOfService::userInitiated);
    std::shared_ptr<TaskbarSystemActions> shell;
    std::shared_ptr<ContextMenuRequestHandlers> menus;
    // The shell's reaction to settings changes, as composed beside the menus.
    DockIntegrationController dock{mac.preferences, mac.processes, mac.log};
    std::shared_ptr<TrackpadMiddleClickManager> trackpad = TrackpadMiddleClickManager::create(
        {mac.runtime, mac.log, mac.system.multitouch, mac.system.pointer, mac.windowServer});
    // Declared last because it is made from the settings, events, Dock and trackpad above. Laying
    // out the panels is only counted.
    SettingsReaction reaction{{.settingsStore = settings,
                               .events = events,
                               .dock = dock,
                               .trackpad = *trackpad,
                               .layOutPanels = [this] { ++layouts; }}};
};

// Runs one table of cases, each comparing the complete list of rows. A row that is missing, added
// or out of order fails, and the trace names the case.
TEST_F(ContextMenuRequestsTest, AppMenuEntriesFollowTheApplicationsState) {
    const std::string safari = "com.apple.Safari";
    struct Case {
        const char* name;
        std::function<void(ContextMenuRequestsTest&)> arrange;
        std::string bundleId;
        std::optional<std::int64_t> windowId;
        // Takes the process id because some row ids contain it, and the id is not known before the
        // case has launched its application.
        std::function<std::vector<std::string>(int pid)> expected;
    };
    const Case cases[] = {
        {"pinned, not running: the pin's path brings the reveal row",
         [](auto& t) { t.pins["com.apple.Notes"] = "/Applications/Notes.app"; }, "com.apple.Notes",
         std::nullopt,
         [](int) {
             // Being pinned turns the pin row into an unpin row, and the pin's path is enough for
             // the reveal row. Nothing runs, so there is an open row and no quit row.
             return std::vector<std::string>{"open|Open|arrow.up.forward.square",
                                             "unpin|Unpin from taskbar|pin.slash", "-divider-reveal",
                                             "reveal|Reveal in Finder|folder"};
         }},
        {"neither pinned nor running, no path", [](auto&) {}, "com.example.tool", std::nullopt,
         [](int) {
             // Without a path there is neither a reveal row nor the divider that would go before
             // it.
             return std::vector<std::string>{"open|Open|arrow.up.forward.square",
                                             "pin|Pin to taskbar|pin.fill"};
         }},
        {"running without windows or bundle", [](auto& t) { t.run("com.example.daemon"); },
         "com.example.daemon", std::nullopt,
         [](int) {
             // A running application loses the open row and gains the quit row. With no window
             // there is nothing to close, and with no bundle path nothing to reveal.
             return std::vector<std::string>{"pin|Pin to taskbar|pin.fill", "-divider-closing",
                                             "quit|Quit|power"};
         }},
        {"one minimised window: no list, no close-all, Maximize",
         [](auto& t) {
             t.run("com.example.editor", "/Applications/Editor.app");
             t.windows = TaskbarWindowSnapshot{{window(7, "com.example.editor", "Doc", true)}};
         },
         "com.example.editor", std::nullopt,
         [](int) {
             // The only window is the target although none was asked for. It is minimised, so the
             // row offers Maximize, and the row's id carries the window id 7.
             return std::vector<std::string>{"pin|Pin to taskbar|pin.fill",
                                             "reveal|Reveal in Finder|folder",
                                             "-divider-window-actions",
                                             "maximize-7|Maximize|rectangle.expand.vertical",
                                             "-divider-closing",
                                             "close-window|Close window|xmark.square!",
                                             "quit|Quit|power"};
         }},
        {"a browser with three windows, a window of another app asked for",
         [safari](auto& t) {
             // Window 9 belongs to another application, so it is not listed and cannot be the
             // target. The window rows fall back to window 2, the active one, which also has the
             // checkmark.
             t.run(safari, "/Applications/Safari.app");
             t.windows =
                 TaskbarWindowSnapshot{{window(1, safari, "One", true), window(9, "other", "Other"),
                                        window(2, safari, "Two", false, true), window(3, safari, "Three")}};
         },
         safari, 9,
         [](int pid) {
             auto p = std::to_string(pid);
             // Ids of browser and list rows carry the process id, and list rows the window id as
             // well: window 2 is "window-", the process id, then "-2".
             return std::vector<std::string>{"new-window-" + p + "|New window|plus.rectangle.on.rectangle",
                                             "private-window-" + p + "|New private window|lock.rectangle",
                                             "-divider-browser",
                                             "window-" + p + "-1|One|rectangle.on.rectangle",
                                             "window-" + p + "-2|Two|checkmark",
                                             "window-" + p + "-3|Three|rectangle.on.rectangle",
                                             "show-all-" + p + "|Show all windows|rectangle.on.rectangle",
                                             "-divider-window-list",
                                             "pin|Pin to taskbar|pin.fill",
                                             "reveal|Reveal in Finder|folder",
                                             "-divider-window-actions",
                                             "minimize-2|Minimize|minus.square",
                                             "close-all|Close all windows|xmark.square",
                                             "-divider-closing",
                                             "close-window|Close window|xmark.square!",
                                             "quit|Quit|power"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContextMenuRequestsTest& t = *this;
        // Pins and windows are reset for each case, but launched processes stay. The cases do not
        // disturb each other because each uses its own bundle identifier.
        t.pins.clear();
        t.windows.reset();
        c.arrange(t);
        // Stays 0 when the application is not running; the expected rows of those cases ignore it.
        int pid = 0;
        for (const auto& app : mac.workspace.runningApplications()) {
            if (app.bundleIdentifier == c.bundleId) pid = app.processIdentifier;
        }
        EXPECT_EQ(summary(menus->taskbarAppMenuEntries(c.bundleId, std::nullopt, c.windowId)),
                  c.expected(pid));
    }
}

TEST_F(ContextMenuRequestsTest, QuitRowHasTheForceQuitAlternateAndRevealNamesTheRunningBundle) {
    run("com.example.editor", "/Volumes/Work/Editor.app");
    auto entries = menus->taskbarAppMenuEntries("com.example.editor", std::nullopt, std::nullopt);
    const auto& quit = find(entries, "quit");
    // The plain row is not marked destructive; only its alternate is.
    EXPECT_FALSE(quit.isDestructive);
    ASSERT_TRUE(quit.alternate);
    EXPECT_EQ(quit.alternate->title, "Force Quit");
    EXPECT_EQ(quit.alternate->systemImageName, "bolt.fill");
    EXPECT_TRUE(quit.alternate->isDestructive);
    // The actions are called in the order in which the expected list names them. The queues are
    // never run here, so each call has to reach its recorder before the action returns.
    find(entries, "reveal").action();
    quit.action();
    quit.alternate->action();
    find(entries, "pin").action();
    // All four actions get the same payload. Its path is that of the running bundle, since nothing
    // is pinned and there is no window to supply one.
    JSONValue app(
        JSONValue::Object{{"bundleId", "com.example.editor"}, {"path", "/Volumes/Work/Editor.app"}});
    EXPECT_EQ(handlerCalls,
              (std::vector<std::pair<std::string, JSONValue>>{
                  {"app.reveal", app}, {"app.quit", app}, {"app.forceQuit", app}, {"taskbar.pin", app}}));
}

TEST_F(ContextMenuRequestsTest, WindowRowsActOnTheWindowQueueAndRefreshTheList) {
    run("com.example.editor");
    windows =
        TaskbarWindowSnapshot{{window(4, "com.example.editor", "A"), window(5, "com.example.editor", "B")}};
    // Window 5 belongs to this application, so the request for it is honoured and it becomes the
    // target of the minimise and close rows.
    auto entries = menus->taskbarAppMenuEntries("com.example.editor", std::nullopt, 5);
    for (const char* id : {"minimize-5", "close-all", "close-window"}) find(entries, id).action();
    // Choosing a row only queues the work. Were an action to run in the caller, its call would
    // already be in the list here.
    EXPECT_TRUE(windowActions->calls.empty());
    mac.runtime.runUntilIdle();
    // The queue runs the actions in order; each asks the main queue for a fresh list afterwards.
    EXPECT_EQ(windowActions->calls, (std::vector<std::string>{"minimize 5 on", "close all com.example.editor",
                                                              "close 5", "refresh", "refresh", "refresh"}));
}

TEST_F(ContextMenuRequestsTest, AWindowThatWillNotComeForwardActivatesItsAppOnTheMainQueue) {
    auto editor = run("com.example.editor");
    windows =
        TaskbarWindowSnapshot{{window(4, "com.example.editor", "A"), window(5, "com.example.editor", "B")}};
    // Makes bringing the window forward fail, which is the condition for activating the whole
    // application instead.
    windowActions->activates = false;
    auto entries = menus->taskbarAppMenuEntries("com.example.editor", std::nullopt, std::nullopt);
    // The window rows are listed because there are two windows; the id names the process and then
    // the window.
    find(entries, "window-" + std::to_string(editor.processIdentifier) + "-5").action();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_EQ(handlerCalls[0].first, "app.activate");
    // The process was launched without a bundle path, so the path in the payload is the one from
    // the window's record.
    EXPECT_EQ(handlerCalls[0].second, JSONValue(JSONValue::Object{{"bundleId", "com.example.editor"},
                                                                  {"path", "/Applications/X.app"}}));
    // The attempt on the window runs on the action queue, so the fallback has to be sent back to
    // the main queue. One entry of true proves that it was.
    EXPECT_EQ(calledOnMain, (std::vector<bool>{true}));
}

TEST_F(ContextMenuRequestsTest, BrowserRowsOpenNewAndPrivateWindows) {
    auto firefox = run("org.mozilla.firefox");
    auto entries = menus->taskbarAppMenuEntries("org.mozilla.firefox", std::nullopt, std::nullopt);
    const std::string pid = std::to_string(firefox.processIdentifier);
    find(entries, "private-window-" + pid).action();
    // The browser comes to the front at once, before any time passes, because posted keys should
    // reach the application in front.
    EXPECT_EQ(mac.workspace.frontmostProcess(), firefox.processIdentifier);
    // The keys follow after a short wait: none are out after 0.05 seconds, and all are there at
    // 0.061. The two steps pin the delay between those limits.
    mac.runtime.advance(0.05);
    EXPECT_TRUE(mac.windowServer.postedKeys().empty());
    mac.runtime.advance(0.011);
    ASSERT_EQ(mac.windowServer.postedKeys().size(), 6u);
    // Index 2 is the third of the six events, so others are posted before the letter key itself.
    EXPECT_EQ(mac.windowServer.postedKeys()[2].keyCode, 35);

    find(entries, "new-window-" + pid).action();
    mac.runtime.advance(0.061);
    // The second shortcut adds four events to the six already there. Index 7 is therefore the
    // second of the new ones, and it must carry the Command flag alone.
    ASSERT_EQ(mac.windowServer.postedKeys().size(), 10u);
    EXPECT_EQ(mac.windowServer.postedKeys()[7].keyCode, 45);
    EXPECT_EQ(mac.windowServer.postedKeys()[7].flags, TaskbarSystemActions::kCommand);
}

TEST_F(ContextMenuRequestsTest, EmptyAreaMenuTogglesAutoHideAndOpensSettings) {
    auto entries = menus->taskbarEmptyAreaMenuEntries(view);
    EXPECT_EQ(summary(entries),
              (std::vector<std::string>{
                  "settings|Taskbar settings|gearshape", "monitoring|Activity Monitor|waveform.path.ecg",
                  "auto-hide|Enable auto-hide|rectangle.compress.vertical", "-divider-system",
                  "restart|Restart Taskbar|arrow.clockwise", "quit|Quit Taskbar|power!"}));
    // One choice of the row must change the stored setting, lay out the panels once and announce
    // the change once. More than one of either would mean that the reaction ran twice.
    find(entries, "auto-hide").action();
    EXPECT_TRUE(settings.payload().taskbar.autoHide);
    EXPECT_EQ(layouts, 1) << "the panels follow the new setting";
    EXPECT_EQ(events.settingsChanged, 1);
    // The toggle is no settings-window update: the Dock is not taken over, although the settings
    // ask for it at launch.
    EXPECT_FALSE(dock.overrideState());
    // The title is fixed when the entries are made, so the list is built anew to see it change.
    // The old list keeps its old title.
    EXPECT_EQ(find(menus->taskbarEmptyAreaMenuEntries(view), "auto-hide").title, "Disable auto-hide");

    // Entries made before the toggle still work, and the settings open for the page the menu was
    // made for.
    find(entries, "settings").action();
    ASSERT_EQ(settingsOpenedFor.size(), 1u);
    EXPECT_EQ(settingsOpenedFor[0], view);
    // The size is worked out from the entries alone, without showing a menu.
    EXPECT_EQ(TaskbarContextMenuView::menuSize(entries), (Size{240, 209}));
}

// Calls the three handlers with good and bad payloads. A payload that cannot be read is refused by
// name of the missing part, and a menu that the native side did not show is an error of another
// kind.
TEST_F(ContextMenuRequestsTest, RequestsCheckTheirPayloadAndSayWhetherAMenuWasShown) {
    using C = ContextMenuRequestHandlers;
    struct Case {
        const char* name;
        BridgeResponse (C::*handler)(const BridgeCall&);
        // Both optionals matter: an absent payload differs from an empty object, and an absent
        // error means the request must succeed.
        std::optional<JSONValue::Object> payload;
        bool shows;
        std::optional<BridgeError> error;
    };
    JSONValue::Object app{{"bundleId", "com.example.editor"}, {"name", "Editor"}};
    JSONValue::Object nameless{{"bundleId", "com.example.editor"}};
    // An anchor of zero width gives the menu nothing to stand on and is reported just like a
    // missing one.
    auto thin = anchor();
    thin["width"] = 0;
    // With no payload both the application and the anchor are missing, and the application is the
    // one reported. An application without a name counts as missing too, even though its bundle
    // identifier is there.
    const Case cases[] = {
        {"empty area", &C::handleTaskbarEmptyContextMenu, JSONValue::Object{{"anchor", anchor()}}, true,
         std::nullopt},
        {"empty area without anchor", &C::handleTaskbarEmptyContextMenu, JSONValue::Object{}, true,
         BridgeError{"invalid_payload", "Missing anchor"}},
        {"app", &C::handleTaskbarContextMenu, JSONValue::Object{{"app", app}, {"anchor", anchor()}}, true,
         std::nullopt},
        {"app without name", &C::handleTaskbarContextMenu,
         JSONValue::Object{{"app", nameless}, {"anchor", anchor()}}, true,
         BridgeError{"invalid_payload", "Missing app payload"}},
        {"app with a zero-width anchor", &C::handleTaskbarContextMenu,
         JSONValue::Object{{"app", app}, {"anchor", thin}}, true,
         BridgeError{"invalid_payload", "Missing anchor"}},
        {"no payload", &C::handleTaskbarContextMenu, std::nullopt, true,
         BridgeError{"invalid_payload", "Missing app payload"}},
        {"app menu not shown", &C::handleTaskbarContextMenu,
         JSONValue::Object{{"app", app}, {"anchor", anchor()}}, false,
         BridgeError{"window_unavailable", "Context menu could not be shown"}},
        {"tray", &C::handleTrayContextMenu, JSONValue::Object{{"app", app}, {"anchor", anchor()}}, true,
         std::nullopt},
        {"tray not shown", &C::handleTrayContextMenu, JSONValue::Object{{"app", app}, {"anchor", anchor()}},
         false, BridgeError{"window_unavailable", "Tray menu could not be shown"}},
        {"tray without app", &C::handleTrayContextMenu, JSONValue::Object{{"anchor", anchor()}}, true,
         BridgeError{"invalid_payload", "Missing app payload"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nativeMenus->showsMenus = c.shows;
        BridgeResponse response = send(c.handler, c.payload);
        // Success is expected exactly when the case has no error, so one field drives both checks.
        EXPECT_EQ(response.ok, !c.error);
        EXPECT_EQ(response.error, c.error);
        if (!c.error) {
            EXPECT_EQ(response.result, (JSONValue::Object{{"state", "opened"}}));
        }
    }
}

// Each application with windows has its menu made ahead, with the entries a right click on its
// button would show; windows of no application are left out.
TEST_F(ContextMenuRequestsTest, EachApplicationWithWindowsHasItsMenuMadeAhead) {
    // The browser has a bundle path and the editor has none, so the two prepared menus differ in
    // their reveal row as well as in their windows.
    const auto browser = run("com.example.browser", "/Applications/Browser.app");
    run("com.example.editor");
    TaskbarWindowSnapshot snapshot;
    snapshot.windows = {{.windowId = 1, .bundleIdentifier = "com.example.editor", .title = "Notes"},
                        {.windowId = 2, .bundleIdentifier = "com.example.browser", .title = "News"},
                        {.windowId = 3, .bundleIdentifier = "com.example.browser", .title = "Mail"},
                        {.windowId = 4, .bundleIdentifier = "", .title = "Orphan"}};
    // The fixture's list is set to the same snapshot, because `taskbarAppMenuEntries` reads it and
    // the comparison below needs both to see the same windows.
    windows = snapshot;
    menus->prepareTaskbarAppMenus(snapshot);
    // Four windows give two menus: the browser's two windows share one, and the window with an
    // empty bundle identifier gets none.
    ASSERT_EQ(nativeMenus->preparedMenus.size(), 2u);
    // The browser's menu comes first although the editor's window leads the snapshot, so the order
    // of the menus is not that of the windows.
    EXPECT_EQ(summary(nativeMenus->preparedMenus[0]),
              summary(menus->taskbarAppMenuEntries("com.example.browser", std::nullopt, std::nullopt)));
    EXPECT_EQ(summary(nativeMenus->preparedMenus[1]),
              summary(menus->taskbarAppMenuEntries("com.example.editor", std::nullopt, std::nullopt)));
    const auto browserRows = summary(nativeMenus->preparedMenus[0]);
    // The comparisons above would also hold if both sides lacked the windows. This row is written
    // out by hand to prove that the browser's windows are really in its menu.
    const std::string mailRow =
        "window-" + std::to_string(browser.processIdentifier) + "-3|Mail|rectangle.on.rectangle";
    EXPECT_NE(std::find(browserRows.begin(), browserRows.end(), mailRow), browserRows.end());

    // Made again only for an application whose windows changed.
    menus->prepareTaskbarAppMenus(snapshot);
    // The same snapshot again adds nothing, so the count stays at 2.
    EXPECT_EQ(nativeMenus->preparedMenus.size(), 2u);
    // Only the editor's window gets a new title. The count goes from 2 to 3, not 4, because the
    // browser's menu is left as it was.
    snapshot.windows[0].title = "Notes, edited";
    windows = snapshot;
    menus->prepareTaskbarAppMenus(snapshot);
    ASSERT_EQ(nativeMenus->preparedMenus.size(), 3u);
    EXPECT_EQ(summary(nativeMenus->preparedMenus[2]),
              summary(menus->taskbarAppMenuEntries("com.example.editor", std::nullopt, std::nullopt)));

    // The callback that hands out the native menus now returns null, and preparing has to cope
    // with that.
    nativeMenus = nullptr;
    menus->prepareTaskbarAppMenus(snapshot);  // no menus yet: nothing to make, nothing breaks
}

TEST_F(ContextMenuRequestsTest, TrayMenuSizesAndActions) {
    // The application has to be installed so that a path can be looked up for its identifier; the
    // reveal action is expected to send that path.
    ASSERT_TRUE(mac.workspace.installApp({.name = "Dropbox", .bundleIdentifier = "com.getdropbox.dropbox"}));
    auto installed = mac.workspace.pathForApplication("com.getdropbox.dropbox");
    JSONValue::Object app{{"bundleId", "com.getdropbox.dropbox"}, {"name", "Dropbox"}};
    auto payload = JSONValue::Object{
        {"app", app}, {"anchor", anchor()}, {"size", JSONValue::Object{{"width", 0}, {"height", 300}}}};
    ASSERT_TRUE(send(&ContextMenuRequestHandlers::handleTrayContextMenu, payload).ok);
    // A width of 0 discards the whole size, not just the width: the height of 300 is replaced too,
    // and the menu gets 220 by 220. The second request shows that a size with two positive sides
    // is kept.
    EXPECT_EQ(nativeMenus->trayMenuSize, (Size{220, 220}));
    EXPECT_EQ(nativeMenus->trayMenuName, "Dropbox");
    payload["size"] = JSONValue::Object{{"width", 180}, {"height", 240}};
    ASSERT_TRUE(send(&ContextMenuRequestHandlers::handleTrayContextMenu, payload).ok);
    EXPECT_EQ(nativeMenus->trayMenuSize, (Size{180, 240}));

    // Refers to the actions of the latest request, since the second one replaced those of the
    // first.
    auto& a = nativeMenus->trayMenu;
    // The order of this list is the order of the expected calls below.
    for (auto* action : {&a.onOpen, &a.onOpenAtLogin, &a.onReveal, &a.onQuit, &a.onForceQuit}) (*action)();
    // Quitting and force quitting pass the identifier alone, while opening adds the name and
    // revealing adds the installed path.
    JSONValue plain(JSONValue::Object{{"bundleId", "com.getdropbox.dropbox"}});
    EXPECT_EQ(
        handlerCalls,
        (std::vector<std::pair<std::string, JSONValue>>{
            {"app.activate",
             JSONValue::Object{{"bundleId", "com.getdropbox.dropbox"}, {"appName", "Dropbox"}}},
            {"system.openLoginItems", JSONValue()},
            {"app.reveal", JSONValue::Object{{"bundleId", "com.getdropbox.dropbox"}, {"path", *installed}}},
            {"app.quit", plain},
            {"app.forceQuit", plain}}));
}

TEST_F(ContextMenuRequestsTest, RowsDoNothingOnceTheAreaIsGone) {
    auto entries = menus->taskbarEmptyAreaMenuEntries(view);
    // Drops the fixture's reference while the entries live on, as a menu on screen might outlive
    // its maker. The rows must not keep the handlers alive themselves.
    menus.reset();
    find(entries, "auto-hide").action();
    // Elsewhere the same row turns auto-hide on from this starting state, so a value that is still
    // false shows that the action did nothing.
    EXPECT_FALSE(settings.payload().taskbar.autoHide);
}

}  // namespace
}  // namespace qvt
