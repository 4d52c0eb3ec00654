/*
 * Answers the bridge requests that open the tray, taskbar button and empty-area menus, and builds
 * the actions that run when a row is clicked. A request is checked first, then turned into entries
 * or action closures, and handed to the native menus with the anchor the page sent. Clicks come
 * back later through those closures, which look up the handlers object and its dependencies again
 * at that moment. Application rows call the injected actions directly, while window work goes to a
 * separate queue and returns to the main queue for the follow-up poll.
 */
#include "app/ContextMenuRequestHandlers.h"

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

struct AppRequest {
    std::string bundleId;
    std::string name;
    std::optional<std::string> path;
};

// An object whose "bundleId" and "name" are strings; "path" only when it is one.
std::optional<AppRequest> parseAppPayload(const Payload& payload) {
    // Success here also proves that the call has a payload, which lets the taskbar handler look up
    // "windowId" afterwards without a check of its own.
    if (!payload) return std::nullopt;
    auto it = payload->find("app");
    if (it == payload->end() || !it->second.asObject()) return std::nullopt;
    const JSONValue::Object& app = *it->second.asObject();
    // A missing key and a value of another type both give nullopt. So a numeric "bundleId" rejects
    // the request, while a numeric "path" is merely dropped. Empty strings are accepted.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = app.find(key);
        if (found == app.end() || !found->second.asString()) return std::nullopt;
        return *found->second.asString();
    };
    auto bundleId = text("bundleId");
    auto name = text("name");
    if (!bundleId || !name) return std::nullopt;
    return AppRequest{*bundleId, *name, text("path")};
}

TaskbarContextMenuItem row(std::string id, std::string title, std::string image, std::function<void()> action,
                           bool isDestructive = false) {
    return {.id = std::move(id),
            .title = std::move(title),
            .systemImageName = std::move(image),
            .isDestructive = isDestructive,
            .action = std::move(action)};
}

}  // namespace

ContextMenuRequestHandlers::ContextMenuRequestHandlers(Dependencies dependencies)
    : d_(std::move(dependencies)) {}

// The constructor is private, so std::make_shared could not reach it. Shared ownership is
// required: without it weak_from_this() would be empty and every row built from it would do
// nothing.
std::shared_ptr<ContextMenuRequestHandlers> ContextMenuRequestHandlers::create(Dependencies dependencies) {
    return std::shared_ptr<ContextMenuRequestHandlers>(
        new ContextMenuRequestHandlers(std::move(dependencies)));
}

void ContextMenuRequestHandlers::registerRows(BridgeMethodTable& table) {
    using C = ContextMenuRequestHandlers;
    table.bind("tray.contextMenu", *this, &C::handleTrayContextMenu);
    table.bind("taskbar.contextMenu", *this, &C::handleTaskbarContextMenu);
    table.bind("taskbar.emptyContextMenu", *this, &C::handleTaskbarEmptyContextMenu);
}

JSONValue::Object ContextMenuRequestHandlers::appPayload(const std::string& bundleIdentifier,
                                                         const std::optional<std::string>& path) {
    JSONValue::Object payload{{"bundleId", bundleIdentifier}};
    // An unknown path leaves the key out instead of sending a null.
    if (path) payload.emplace("path", *path);
    return payload;
}

// ---- requests ----

BridgeResponse ContextMenuRequestHandlers::handleTaskbarEmptyContextMenu(const BridgeCall& call) {
    auto anchor = parseRect(call.payload, "anchor");
    if (!anchor) return call.fail(missingKey("anchor"));
    return showTaskbarMenu(call, taskbarEmptyAreaMenuEntries(call.webView), *anchor);
}

BridgeResponse ContextMenuRequestHandlers::handleTaskbarContextMenu(const BridgeCall& call) {
    auto app = parseAppPayload(call.payload);
    if (!app) return call.fail("invalid_payload", "Missing app payload");
    auto anchor = parseRect(call.payload, "anchor");
    if (!anchor) return call.fail(missingKey("anchor"));
    // Stays empty when the request names no window. "windowId" is optional, unlike the application
    // and the anchor, and its absence fails nothing.
    std::optional<std::int64_t> windowId;
    if (auto it = call.payload->find("windowId"); it != call.payload->end())
        windowId = windowNumber(it->second);
    return showTaskbarMenu(call, taskbarAppMenuEntries(app->bundleId, app->path, windowId), *anchor);
}

// Shared ending of both taskbar requests. An empty list is answered before the menus are asked, so
// the page can tell "nothing to show" from "could not be shown".
BridgeResponse ContextMenuRequestHandlers::showTaskbarMenu(const BridgeCall& call, Entries entries,
                                                           const Rect& anchor) {
    if (entries.empty()) return call.fail("menu_unavailable", "Context menu entries unavailable");
    if (!d_.menus()->showTaskbarContextMenu(call.webView, std::move(entries), anchor)) {
        return call.fail("window_unavailable", "Context menu could not be shown");
    }
    return call.succeed({{"state", "opened"}});
}

BridgeResponse ContextMenuRequestHandlers::handleTrayContextMenu(const BridgeCall& call) {
    auto app = parseAppPayload(call.payload);
    if (!app) return call.fail("invalid_payload", "Missing app payload");
    auto anchor = parseRect(call.payload, "anchor");
    if (!anchor) return call.fail(missingKey("anchor"));
    // A missing size is not an error, unlike a missing anchor: the menu then falls back to 220 by
    // 220.
    Size size = parseSize(call.payload).value_or(kDefaultTrayMenuSize);

    JSONValue::Object payload = appPayload(app->bundleId, app->path);
    // Opening can fall back to launching by name when the identifier finds nothing.
    JSONValue::Object openPayload = payload;
    // Added to a copy, so the quit and force-quit rows, which use the plain payload, never carry
    // "appName".
    openPayload.emplace("appName", app->name);
    // Revealing names the bundle itself, so the Finder shows this copy of the application.
    JSONValue::Object revealPayload =
        appPayload(app->bundleId, app->path ? app->path : d_.workspace.pathForApplication(app->bundleId));
    // The order matters: activate, login items, reveal, quit, force quit. The values all have the
    // same type, so the compiler would not notice two of them swapped.
    TrayContextMenuActions actions{
        acting(&ApplicationActions::activate, openPayload), openingLoginItems(),
        acting(&ApplicationActions::reveal, revealPayload), acting(&ApplicationActions::quit, payload),
        acting(&ApplicationActions::forceQuit, payload)};
    if (!d_.menus()->showTrayContextMenu(call.webView, {app->name, std::move(actions), *anchor, size})) {
        return call.fail("window_unavailable", "Tray menu could not be shown");
    }
    return call.succeed({{"state", "opened"}});
}

// ---- the empty area ----

std::vector<TaskbarContextMenuEntry> ContextMenuRequestHandlers::taskbarEmptyAreaMenuEntries(
    const std::shared_ptr<WebView>& webView) {
    auto weak = weak_from_this();
    // Held weakly so that an open menu does not keep the page alive. If the page is gone at the
    // click, the settings callback receives a null pointer.
    std::weak_ptr<WebView> requester = webView;
    // Makes a row action from a member pointer. The command is looked up at the click, not when
    // the menu is built, and an unset one is skipped.
    auto command = [weak](std::function<void()> AppCommands::*which) {
        return [weak, which] {
            auto self = weak.lock();
            if (self && self->d_.appCommands.*which) (self->d_.appCommands.*which)();
        };
    };
    // Read once for the title and icon: with auto-hide on, the row says "Disable auto-hide" and
    // shows the expand symbol.
    bool autoHide = d_.settingsStore.payload().taskbar.autoHide;
    return {
        row("settings", "Taskbar settings", "gearshape",
            [weak, requester] {
                auto self = weak.lock();
                if (self && self->d_.openTaskbarSettings) self->d_.openTaskbarSettings(requester.lock());
            }),
        row("monitoring", "Activity Monitor", "waveform.path.ecg",
            command(&AppCommands::openActivityMonitor)),
        row("auto-hide", autoHide ? "Disable auto-hide" : "Enable auto-hide",
            autoHide ? "rectangle.expand.vertical" : "rectangle.compress.vertical",
            [weak] {
                if (auto self = weak.lock()) self->toggleTaskbarAutoHide();
            }),
        TaskbarContextMenuDivider{"divider-system"},
        row("restart", "Restart Taskbar", "arrow.clockwise", command(&AppCommands::relaunch)),
        row("quit", "Quit Taskbar", "power", command(&AppCommands::terminate), true),
    };
}

void ContextMenuRequestHandlers::toggleTaskbarAutoHide() {
    // Read afresh rather than taken from the menu, so a click flips the value in force at that
    // moment: true is written back as false.
    bool autoHide = d_.settingsStore.payload().taskbar.autoHide;
    // The store's observers lay the panels out again and tell the pages.
    (void)d_.settingsStore.applyUpdate("taskbar.autoHide", JSONValue(!autoHide), SettingsUpdateOrigin::quickToggle);
}

// ---- actions ----

std::function<void()> ContextMenuRequestHandlers::acting(ApplicationAction action, JSONValue::Object payload) {
    // The payload is fixed when the menu is built, but the action is looked up when the row runs.
    return [weak = weak_from_this(), action, payload = std::move(payload)] {
        auto self = weak.lock();
        if (self && self->d_.appActions.*action) (self->d_.appActions.*action)(payload);
    };
}

std::function<void()> ContextMenuRequestHandlers::openingLoginItems() {
    return [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->d_.appActions.openLoginItems) self->d_.appActions.openLoginItems();
    };
}

std::function<void()> ContextMenuRequestHandlers::onWindowQueue(
    std::function<void(MenuWindowActions&)> action) {
    // The stored action is passed on as a copy, so the row can run more than once.
    return [weak = weak_from_this(), action = std::move(action)] {
        if (auto self = weak.lock()) self->performOnTaskbarWindowActionQueue(action);
    };
}

// The actions may wait on the window server, so they leave the main queue; the list is polled again
// afterwards so the taskbar shows what they did.
void ContextMenuRequestHandlers::performOnTaskbarWindowActionQueue(
    std::function<void(MenuWindowActions&)> action) {
    auto queue = d_.windowActionQueue ? d_.windowActionQueue() : nullptr;
    if (!d_.windowActions || !queue) return;
    // Queued work must not extend the life of the window list, hence a lock before the action and
    // another before the poll.
    std::weak_ptr<MenuWindowActions> weak = d_.windowActions;
    // The lambdas refer to the runtime's own queue, not to this local name, so that queue must
    // outlive any pending work.
    DispatchQueue& main = d_.runtime.mainQueue();
    queue->async([weak, action = std::move(action), &main] {
        auto actions = weak.lock();
        if (!actions) return;
        // The poll is posted only after the action returns; posted earlier, it could read the list
        // before the change.
        action(*actions);
        main.async([weak] {
            if (auto list = weak.lock()) list->refreshNow();
        });
    });
}

void ContextMenuRequestHandlers::menuFocusWindowOrActivateApp(const TaskbarWindowItem& window) {
    // Built before leaving the main queue. An empty path becomes nullopt, so the payload holds
    // only "bundleId" instead of an empty "path".
    auto fallback = acting(
        &ApplicationActions::activate,
        appPayload(window.bundleIdentifier, window.path.empty() ? std::nullopt : std::optional(window.path)));
    DispatchQueue& main = d_.runtime.mainQueue();
    // Only the window's number is captured, so the item need not outlive this call. When the
    // window does not come forward, the fallback is posted ahead of the poll and so runs first.
    performOnTaskbarWindowActionQueue([id = window.windowId, fallback, &main](MenuWindowActions& actions) {
        // Handlers live on the main queue; the fallback goes there rather than running here.
        if (!actions.activateWindow(id)) main.async(fallback);
    });
}

void ContextMenuRequestHandlers::openPrivateBrowserWindow(const RunningApplication& app) {
    // Without a bundle identifier nothing happens, not even the activation, since the later step
    // needs it.
    if (!app.bundleIdentifier) return;
    d_.workspace.activate(app.processIdentifier, ActivationOptions::allWindows);
    // The application is activated first and the private window requested one step delay later.
    // The identifier is copied because the `app` reference may be gone by then.
    d_.runtime.mainQueue().asyncAfter(TaskbarSystemActions::kStepDelay,
                                      [weak = weak_from_this(), bundleId = *app.bundleIdentifier] {
                                          auto self = weak.lock();
                                          if (self && self->d_.shellActions)
                                              self->d_.shellActions->openPrivateWindow(bundleId);
                                      });
}

}  // namespace qvt
