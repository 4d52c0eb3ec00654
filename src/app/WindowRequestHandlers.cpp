/*
 * Turns "window." requests into calls on one of two targets. Requests about the application's own
 * panels read the kind, then other arguments, and call the coordinator at once, so their answer
 * can report failure. Requests about other applications' windows read a window id, answer "queued"
 * and leave the work to a serial queue, so their answer says nothing of the outcome. The
 * coordinator is fetched anew for each request, which lets these handlers be built before it
 * exists.
 */
#include "app/WindowRequestHandlers.h"

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// An absent value, one that is not a string and a name that matches no kind all end in the same
// missing-key error.
Result<WindowCase> requireWindow(const BridgeCall& call) {
    auto text = requireString(call.payload, "window");
    if (text) {
        if (auto kind = windowCaseFromRawValue(*text)) return *kind;
    }
    return missingKey("window");
}

// True unless the payload holds the boolean false under "minimized".
bool minimizedFlag(const BridgeCall& call) {
    // A failed read counts as true: {} and {"minimized": "no"} both minimise, and {"minimized":
    // false} restores.
    auto flag = requireBool(call.payload, "minimized");
    return !flag || *flag;
}

// Takes the result by value so that callers can pass a braced list: {"state": "closed"} comes back
// with the panel's name added under "window".
JSONValue::Object withWindow(WindowCase kind, JSONValue::Object result) {
    result.emplace("window", std::string(rawValue(kind)));
    return result;
}

}  // namespace

WindowRequestHandlers::WindowRequestHandlers(Dependencies d)
    : runtime_(d.runtime), windowActions_(std::move(d.windowActions)),
      coordinator_(std::move(d.coordinator)) {}

// The names are what pages call, so they must stay as they are. "window.setMinimized" takes a
// panel kind, while "window.minimize" takes the id of another application's window.
void WindowRequestHandlers::registerRows(BridgeMethodTable& table) {
    using W = WindowRequestHandlers;
    table.bind("window.open", *this, &W::handleWindowOpen);
    table.bind("window.close", *this, &W::handleWindowClose);
    table.bind("window.focus", *this, &W::handleWindowFocus);
    table.bind("window.status", *this, &W::handleWindowStatus);
    table.bind("window.displayId", *this, &W::handleWindowDisplayId);
    table.bind("window.setFrame", *this, &W::handleWindowSetFrame);
    table.bind("window.startDrag", *this, &W::handleWindowStartDrag);
    table.bind("window.setMinimized", *this, &W::handleWindowSetMinimized);
    table.bind("window.toggleMaximize", *this, &W::handleWindowToggleMaximize);
    table.bind("window.setAnchor", *this, &W::handleWindowSetAnchor);
    table.bind("window.activate", *this, &W::handleWindowActivate);
    table.bind("window.minimize", *this, &W::handleWindowMinimize);
    table.bind("window.toggleMinimize", *this, &W::handleWindowTaskbarClick);
    table.bind("window.taskbarClick", *this, &W::handleWindowTaskbarClick);
}

BridgeResponse WindowRequestHandlers::handleWindowOpen(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    (void)coordinator_()->open(*kind, call.webView);
    return call.succeed(withWindow(*kind, {{"state", "opened"}}));
}

BridgeResponse WindowRequestHandlers::handleWindowClose(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    coordinator_()->close(*kind);
    return call.succeed(withWindow(*kind, {{"state", "closed"}}));
}

BridgeResponse WindowRequestHandlers::handleWindowFocus(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    if (!coordinator_()->bringToFront(*kind, call.webView))
        return call.fail("window_unavailable", "Window not available");
    return call.succeed(withWindow(*kind, {{"state", "focused"}}));
}

// A kind without a panel is no error here: the answer succeeds and tells so through "exists".
BridgeResponse WindowRequestHandlers::handleWindowStatus(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    auto status = coordinator_()->status(*kind);
    return call.succeed(withWindow(
        *kind, {{"exists", status.exists}, {"isVisible", status.isVisible}, {"isKey", status.isKey}}));
}

BridgeResponse WindowRequestHandlers::handleWindowDisplayId(const BridgeCall& call) {
    std::optional<std::uint32_t> display;
    // Without a web view there is nothing to look up; the request still succeeds, with a null
    // "displayId".
    if (call.webView) display = coordinator_()->displayIdOfWebView(*call.webView);
    // JSON numbers are doubles here, and a double holds every 32-bit id exactly.
    JSONValue value = display ? JSONValue(static_cast<double>(*display)) : JSONValue(nullptr);
    return call.succeed({{"displayId", std::move(value)}});
}

// The arguments are checked before the panel is touched. The "frame" in the answer is the
// requested one, not one read back from the panel.
BridgeResponse WindowRequestHandlers::handleWindowSetFrame(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    auto frame = parseRect(call.payload, "frame");
    if (!frame) return call.fail(missingKey("frame"));
    if (!coordinator_()->setFrame(*kind, *frame, call.webView))
        return call.fail("window_unavailable", "Window not available");
    return call.succeed(withWindow(*kind, {{"state", "frame-set"}, {"frame", rectPayload(*frame)}}));
}

BridgeResponse WindowRequestHandlers::handleWindowStartDrag(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    if (!coordinator_()->startWindowDrag(*kind, call.webView))
        return call.fail("drag_failed", "Could not start window drag");
    return call.succeed(withWindow(*kind, {{"state", "dragging"}}));
}

BridgeResponse WindowRequestHandlers::handleWindowSetMinimized(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    const bool minimized = minimizedFlag(call);
    if (!coordinator_()->setMinimized(*kind, minimized, call.webView))
        return call.fail("minimize_failed", "Could not update window state");
    return call.succeed(withWindow(*kind, {{"state", minimized ? "minimized" : "restored"}}));
}

BridgeResponse WindowRequestHandlers::handleWindowToggleMaximize(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    if (!coordinator_()->toggleMaximize(*kind, call.webView))
        return call.fail("maximize_failed", "Could not toggle window state");
    return call.succeed(withWindow(*kind, {{"state", "toggled"}}));
}

BridgeResponse WindowRequestHandlers::handleWindowSetAnchor(const BridgeCall& call) {
    auto kind = requireWindow(call);
    if (!kind) return call.fail(kind.error());
    auto anchor = parseRect(call.payload, "anchor");
    if (!anchor) return call.fail(missingKey("anchor"));
    // The size is optional, so its parse result is passed on unchecked. The answer carries the
    // frame the flyouts chose, as the page knows only the anchor it sent.
    auto frame =
        coordinator_()->flyouts().updateAnchor(*kind, *anchor, parseSize(call.payload), call.webView);
    if (!frame) return call.fail("window_unavailable", "Window not available");
    return call.succeed(withWindow(*kind, {{"state", "frame-set"}, {"frame", rectPayload(*frame)}}));
}

BridgeResponse WindowRequestHandlers::handleWindowActivate(const BridgeCall& call) {
    return handleWindowIdAction(
        call, [](WindowRequestActions& actions, std::int64_t id) { actions.activateWindow(id); });
}

BridgeResponse WindowRequestHandlers::handleWindowMinimize(const BridgeCall& call) {
    // Read now and captured by value, because the action runs later, when the call may be gone.
    const bool minimized = minimizedFlag(call);
    return handleWindowIdAction(call, [minimized](WindowRequestActions& actions, std::int64_t id) {
        actions.setWindowMinimized(id, minimized);
    });
}

BridgeResponse WindowRequestHandlers::handleWindowTaskbarClick(const BridgeCall& call) {
    return handleWindowIdAction(
        call, [](WindowRequestActions& actions, std::int64_t id) { actions.handleTaskbarClick(id); });
}

// Shared path of the window-id requests; the caller supplies just the action to run. A bad id is
// reported before the absence of a window list, so a malformed request gets the same error either
// way.
BridgeResponse WindowRequestHandlers::handleWindowIdAction(const BridgeCall& call, WindowAction action) {
    auto value = requireValue(call.payload, "windowId");
    std::optional<std::int64_t> windowId = value ? windowNumber(*value) : std::nullopt;
    if (!windowId) return call.fail(missingKey("windowId"));
    if (!windowActions_) return BridgeMethodTable::notAvailable(call);
    performOnTaskbarWindowActionQueue(*windowId, std::move(action));
    // The id goes back as a double, which is exact for whole numbers up to 9007199254740992 (2 to
    // the power 53).
    return call.succeed({{"windowId", static_cast<double>(*windowId)}, {"state", "queued"}});
}

// The actions may wait on the window server, so they leave the main queue; the list is polled again
// afterwards so the taskbar shows what they did.
std::shared_ptr<DispatchQueue> WindowRequestHandlers::taskbarWindowActionQueue() {
    // There is no lock around this check, so two threads could each make a queue and lose the
    // ordering; call it on the main queue only.
    if (!taskbarWindowActionQueue_) {
        taskbarWindowActionQueue_ = runtime_.makeSerialQueue("com.quorvantile.macos.taskbarwindow.actions",
                                                             QualityOfService::userInitiated);
    }
    return taskbarWindowActionQueue_;
}

void WindowRequestHandlers::performOnTaskbarWindowActionQueue(std::int64_t windowId, WindowAction action) {
    // Called for its effect: it makes sure the queue exists before the member is used below.
    taskbarWindowActionQueue();
    // The queued work holds the list weakly, so waiting actions do not keep it alive; once it is
    // gone, they end without acting or polling.
    std::weak_ptr<WindowRequestActions> weak = windowActions_;
    DispatchQueue& main = runtime_.mainQueue();
    taskbarWindowActionQueue_->async([weak, windowId, action = std::move(action), &main] {
        // This strong reference lasts until the action returns, so the list cannot be destroyed in
        // the middle of it.
        auto actions = weak.lock();
        if (!actions) return;
        action(*actions, windowId);
        // Posted after the action has returned, so the poll does not run ahead of it. The main
        // queue is captured by reference and must outlive the queued work.
        main.async([weak] {
            if (auto list = weak.lock()) list->refreshNow();
        });
    });
}

}  // namespace qvt
