/*
 * Carries out the taskbar's actions on windows of other applications. An action checks
 * Accessibility trust, turns the window number into an element, from the cache or by a new search,
 * and acts on it on the main queue. Activating, minimising, restoring and undebounced clicks also
 * take a new global token, which cancels the delayed passes of earlier actions; closing takes
 * none. Without an element, activating and restoring fall back to the owning application, while
 * minimising and closing answer false.
 */
#include "taskbar/windows/TaskbarWindowActions.h"

#include <fmt/format.h>

namespace qvt {

namespace {

// A cached element without a window number whose frame differs from the window server's bounds by
// more than this (sum of width and height differences) belongs to another window by now.
constexpr double kHandleSizeTolerance = 256;
// Both delays count from the end of the first attempt, so the passes come about 0.1 s apart.
constexpr double kFirstPassDelay = 0.06;
constexpr double kSecondPassDelay = 0.16;
// The token table is cut back once it has seen this many windows.
constexpr std::size_t kTokenTableLimit = 129;

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

ClickLogging clickLoggingFor(const std::optional<std::string>& variable) {
    // Only the exact text "1" turns logging on; an absent variable or "true" leaves it off.
    return variable == "1" ? ClickLogging::on : ClickLogging::off;
}

std::shared_ptr<TaskbarWindowActions> TaskbarWindowActions::create(Ports ports, std::shared_ptr<TaskbarWindowList> list,
                                                                   ClickLogging clickLogging) {
    // The constructor is private, which rules out `std::make_shared`. A shared owner is required,
    // because the delayed passes rely on `weak_from_this()`.
    return std::shared_ptr<TaskbarWindowActions>(
        new TaskbarWindowActions(std::move(ports), std::move(list), clickLogging));
}

TaskbarWindowActions::TaskbarWindowActions(Ports ports, std::shared_ptr<TaskbarWindowList> list,
                                           ClickLogging clickLogging)
    : ports_(std::move(ports)),
      list_(std::move(list)),
      // The list and the actions log as the one provider they make up.
      logger_(ports_.log, "TaskbarWindowProvider"),
      debugClicksEnabled_(clickLogging == ClickLogging::on),
      ax_(ports_.accessibility, logger_),
      skyLight_(ports_.windowServer),
      stabilizeQueue_(ports_.runtime.makeSerialQueue(stabilizeQueueLabel, QualityOfService::userInitiated)) {}

// Asked again for each action, since the user can grant or withdraw trust while the process runs.
bool TaskbarWindowActions::isTrusted() {
    return ports_.accessibility.isProcessTrusted(TrustPrompt::none);
}

// The task has finished when this returns, so callers capture locals by reference and read the
// results on the next line.
void TaskbarWindowActions::onMain(const std::function<void()>& task) {
    auto& main = ports_.runtime.mainQueue();
    // A synchronous hop from the main queue to itself would deadlock.
    if (main.isCurrent()) {
        task();
    } else {
        main.sync(task);
    }
}

std::optional<WindowServerWindow> TaskbarWindowActions::serverWindowInfo(std::int64_t windowId) {
    // The number is checked first because the call below narrows it to 32 bits.
    if (!isValidWindowNumber(windowId)) return std::nullopt;
    auto rows = ports_.windowServer.copyWindowInfo(kCGWindowListOptionIncludingWindow,
                                                   static_cast<std::uint32_t>(windowId));
    if (!rows || rows->empty()) return std::nullopt;
    const auto& info = rows->front();
    // A row without the on-screen flag counts as off screen.
    return serverWindowFromInfo(info, info.isOnscreen.value_or(false));
}

bool TaskbarWindowActions::isWindowHandleValid(const WindowHandle& handle, std::int64_t windowId) {
    // A readable window number decides the match: another number rejects the element at once, and
    // the right one makes the size comparison needless.
    auto number = ax_.windowNumber(handle.window);
    if (number && *number != windowId) return false;
    // The role serves as a sign of life: an element that no longer answers it can't be acted on,
    // even if its number matched.
    if (!axString(ports_.accessibility.copyAttributeValue(handle.window, kAXRole))) return false;
    if (number) return true;
    std::optional<Rect> bounds = list_->lookup().boundsByWindowId(windowId);
    auto frame = ax_.frame(handle.window);
    // With one of the two sizes missing there is no evidence against the element, so it is kept.
    if (!bounds || !frame) return true;
    // A frame of 800 x 600 against bounds of 1000 x 650 differs by 200 + 50 = 250 and passes;
    // against 1000 x 660 it differs by 260 and fails. The position is not compared, so a moved
    // window keeps its element.
    return std::abs(frame->width() - bounds->width()) + std::abs(frame->height() - bounds->height()) <=
           kHandleSizeTolerance;
}

// Looks in three places, cheapest first: the cached element, a search with what the last build
// recorded, then a search with a fresh window-server row. An element found by a search is cached
// for the next action.
std::optional<WindowHandle> TaskbarWindowActions::resolveWindow(std::int64_t windowId) {
    WindowLookup& lookup = list_->lookup();
    if (auto cached = lookup.cachedHandle(windowId)) {
        if (isWindowHandleValid(*cached, windowId)) return cached;
        // Dropped before the search, so that a failed search doesn't leave the rejected element in
        // the cache.
        lookup.forgetHandle(windowId);
    }
    std::optional<int> pid;
    std::optional<std::string> title;
    std::optional<Rect> bounds;
    if (auto entry = lookup.entry(windowId)) {
        pid = entry->pid;
        title = entry->title;
        bounds = entry->bounds;
    }
    std::optional<AXElement> found;
    if (pid) found = ax_.findAXWindow(windowId, *pid, title, bounds);
    if (!found) {
        // Reached when the tables don't know the window, for example one opened since the last
        // build, or when their title and bounds led to no element. Values in the fresh row take
        // precedence over the recorded ones.
        if (auto row = serverWindowInfo(windowId); row && row->ownerPID) {
            pid = row->ownerPID;
            found = ax_.findAXWindow(windowId, *pid, row->title ? row->title : title,
                                     row->bounds ? row->bounds : bounds);
        }
    }
    if (!found) {
        if (debugClicksEnabled_) logger_.info(fmt::format("Window not found for id={}", windowId));
        return std::nullopt;
    }
    // `pid` is set here, since neither search runs without one.
    WindowHandle handle{*found, *pid};
    lookup.cacheHandle(windowId, handle);
    return handle;
}

// Taking a token is what cancels older passes: a pass scheduled under token 4 finds 5 after the
// next action and does nothing.
std::uint64_t TaskbarWindowActions::nextGlobalToken() {
    std::lock_guard lock(tokenLock_);
    return ++bringToFrontGlobalToken_;
}

std::uint64_t TaskbarWindowActions::nextBringToFrontToken(std::int64_t windowId) {
    std::lock_guard lock(tokenLock_);
    // A window seen for the first time starts at 0, so its first token is 1.
    auto token = ++bringToFrontTokenByWindowId_[windowId];
    // The 129th window empties the table except for its own entry. Passes still pending for other
    // windows then find no entry and are skipped.
    if (bringToFrontTokenByWindowId_.size() >= kTokenTableLimit)
        bringToFrontTokenByWindowId_ = {{windowId, token}};
    return token;
}

// False once another action came after the pass was scheduled, for any window or for this one.
bool TaskbarWindowActions::isLatestBringToFront(std::uint64_t globalToken, std::int64_t windowId,
                                                std::uint64_t windowToken) {
    std::lock_guard lock(tokenLock_);
    // The global token catches a newer action on any window; the window's own token catches a
    // later bring-to-front of the same window under an unchanged global token.
    if (bringToFrontGlobalToken_ != globalToken) return false;
    auto it = bringToFrontTokenByWindowId_.find(windowId);
    return it != bringToFrontTokenByWindowId_.end() && it->second == windowToken;
}

// Tries each way of bringing the window forward in turn: process, application, window focus,
// window order. A failing step doesn't stop the later ones, and one reported success is enough for
// true. Unhiding is not counted.
bool TaskbarWindowActions::bringToFront(const WindowHandle& handle, std::int64_t windowId, bool restore) {
    bool didSomething = skyLight_.setFrontProcess(handle.pid);
    onMain([&] {
        auto& workspace = ports_.workspace;
        workspace.unhide(handle.pid);
        if (workspace.activate(handle.pid, ActivationOptions::none)) didSomething = true;
        // Clearing the minimised attribute restores just this window; if that is refused,
        // activating the application with all its windows is tried instead.
        if (restore) {
            if (ports_.accessibility.setAttributeValue(handle.window, kAXMinimized, AXValue{false}) ==
                kAXErrorSuccess) {
                didSomething = true;
            } else if (workspace.activate(handle.pid, ActivationOptions::allWindows)) {
                didSomething = true;
            }
        }
        auto app = ports_.accessibility.applicationElement(handle.pid);
        // Activation alone leaves the choice of window to the application, so this one is also
        // named as its focused window and then as its main window.
        if (ports_.accessibility.setAttributeValue(app, kAXFocusedWindow, AXValue{handle.window}) ==
            kAXErrorSuccess)
            didSomething = true;
        if (ports_.accessibility.setAttributeValue(handle.window, kAXMain, AXValue{true}) == kAXErrorSuccess)
            didSomething = true;
    });
    if (skyLight_.orderWindowToFront(windowId).anySucceeded()) didSomething = true;
    if (debugClicksEnabled_)
        logger_.debug(fmt::format("BringToFront windowId={} pid={} restore={} didSomething={}", windowId,
                                  handle.pid, boolText(restore), boolText(didSomething)));
    return didSomething;
}

bool TaskbarWindowActions::bringToFrontWithPasses(const WindowHandle& handle, std::int64_t windowId,
                                                  bool restore) {
    // Reads the current global token without taking a new one, as the calling action has already
    // done so. The passes therefore stay valid until the next action.
    std::uint64_t globalToken;
    {
        std::lock_guard lock(tokenLock_);
        globalToken = bringToFrontGlobalToken_;
    }
    auto windowToken = nextBringToFrontToken(windowId);
    bool didSomething = bringToFront(handle, windowId, restore);
    // Both passes are scheduled even if the first attempt had no effect.
    scheduleStabilizePass(kFirstPassDelay, globalToken, windowId, windowToken, restore);
    scheduleStabilizePass(kSecondPassDelay, globalToken, windowId, windowToken, restore);
    return didSomething;
}

// Another application may still be settling in front (its own activation, an animation); doing
// the same once or twice more a little later makes the requested window stay in front.
void TaskbarWindowActions::scheduleStabilizePass(double delay, std::uint64_t globalToken,
                                                 std::int64_t windowId, std::uint64_t windowToken,
                                                 bool restore) {
    // The weak reference keeps a pending pass from prolonging the object's life.
    stabilizeQueue_->asyncAfter(
        delay, [weak = weak_from_this(), globalToken, windowId, windowToken, restore] {
            auto self = weak.lock();
            if (!self || !self->isLatestBringToFront(globalToken, windowId, windowToken)) return;
            // The window may have closed or changed its element during the delay, so it is
            // resolved again. Calling `bringToFront` directly keeps a pass from scheduling further
            // passes.
            if (auto handle = self->resolveWindow(windowId)) self->bringToFront(*handle, windowId, restore);
        });
}

// The fallback for a window without an element: it brings the owning application forward with all
// its windows, as none can be singled out, then asks the window server to order this one. The
// ordering needs no pid and is tried even when the owner is unknown.
bool TaskbarWindowActions::activateOwnerApp(std::int64_t windowId) {
    if (!isValidWindowNumber(windowId)) return false;
    std::optional<int> pid = list_->lookup().pidByWindowId(windowId);
    if (!pid) {
        if (auto row = serverWindowInfo(windowId)) pid = row->ownerPID;
    }
    bool didSomething = false;
    if (pid) {
        didSomething = skyLight_.setFrontProcess(*pid);
        onMain([&] {
            ports_.workspace.unhide(*pid);
            if (ports_.workspace.activate(*pid, ActivationOptions::allWindows)) didSomething = true;
        });
    }
    auto ordered = skyLight_.orderWindowToFront(windowId);
    if (ordered.orderStatus == 0) return true;
    return ordered.setFrontStatus == 0 || didSomething;
}

bool TaskbarWindowActions::activateWindow(std::int64_t windowId) {
    if (!isTrusted()) return false;
    // Taken before the window is resolved, so older passes are cancelled even when the search is
    // slow or fails.
    nextGlobalToken();
    auto handle = resolveWindow(windowId);
    if (!handle) return activateOwnerApp(windowId);
    // The answer is whether bringing the window forward had any effect, not merely that it was found.
    return bringToFrontWithPasses(*handle, windowId, true);
}

bool TaskbarWindowActions::setWindowMinimized(std::int64_t windowId, bool minimized) {
    if (!isTrusted()) return false;
    nextGlobalToken();
    auto handle = resolveWindow(windowId);
    if (!minimized) {
        // Restoring can settle for the owning application; minimising can't, as nothing stands in
        // for the window itself.
        if (!handle) return activateOwnerApp(windowId);
        return bringToFrontWithPasses(*handle, windowId, true);
    }
    if (!handle) return false;
    return minimizeOnMain(handle->window);
}

bool TaskbarWindowActions::minimizeOnMain(AXElement window) {
    bool minimized = false;
    onMain([&] { minimized = ax_.setAXMinimized(window, true); });
    return minimized;
}

// True means that the press was accepted, not that the window is gone: its application may still
// ask whether to save.
bool TaskbarWindowActions::closeWindow(std::int64_t windowId) {
    if (!isTrusted()) return false;
    auto handle = resolveWindow(windowId);
    if (!handle) return false;
    bool closed = false;
    onMain([&] { closed = ax_.pressCloseButton(handle->window); });
    return closed;
}

bool TaskbarWindowActions::closeAllWindows(const std::string& bundleIdentifier) {
    if (!isTrusted()) return false;
    // Built anew rather than taken from the last poll, so that windows opened since then are
    // included.
    auto build = list_->buildSnapshot(std::nullopt);
    bool closedAny = false;
    for (const auto& item : build.windows) {
        // Trust is asked again for each matching window, as it can be withdrawn while earlier ones
        // are being closed.
        if (item.bundleIdentifier != bundleIdentifier || !isTrusted()) continue;
        auto handle = resolveWindow(item.windowId);
        if (!handle) continue;
        bool closed = false;
        onMain([&] { closed = ax_.pressCloseButton(handle->window); });
        // One accepted press makes the answer true; windows that can't be resolved or closed are
        // passed over.
        closedAny = closedAny || closed;
    }
    return closedAny;
}

void TaskbarWindowActions::logClickFinished(std::int64_t windowId, double start) {
    if (!debugClicksEnabled_) return;
    // The clock reads seconds: from 12.500 to 12.534 is logged as 34.0 ms.
    logger_.info(fmt::format("Taskbar click finished windowId={} elapsedMs={:.1f}", windowId,
                             (ports_.runtime.monotonicNow() - start) * 1000));
}

// What the click decides on: minimised (by Accessibility or off screen), and only for a window of
// the frontmost application, whether it is focused or its application's front window.
TaskbarWindowActions::ClickState TaskbarWindowActions::readClickState(const WindowHandle& handle,
                                                                      std::int64_t windowId) {
    ClickState state;
    // An attribute that can't be read counts as not minimised.
    onMain([&] { state.isMinimized = ax_.readBool(handle.window, kAXMinimized) == true; });
    state.isMinimized = state.isMinimized || list_->lookup().isOnScreenByWindowId(windowId) == false;
    auto front = ports_.workspace.frontmostApplication();
    // With no frontmost application, -1 stands in and matches no real process.
    state.frontmostPid = front ? front->processIdentifier : -1;
    state.isFrontmost = state.frontmostPid == handle.pid;
    // An application in the background still has a focused window of its own. Without this
    // condition, a click on that window's button would minimise it instead of bringing it forward.
    if (state.isFrontmost) {
        onMain([&] {
            state.isFocused =
                ax_.isWindowFocused(handle.window) || ax_.isFocusedWindowOfApp(handle.window, handle.pid);
        });
        state.isFrontWindow = list_->activeWindowId({handle.pid}, std::nullopt) == windowId;
    }
    return state;
}

void TaskbarWindowActions::handleTaskbarClick(std::int64_t windowId) {
    if (!isTrusted()) return;
    auto handle = resolveWindow(windowId);
    double start = ports_.runtime.monotonicNow();
    // The window was resolved before `start` was read, so logged times leave the search out. A
    // debounced click returns before a token is taken: the second half of a double click neither
    // undoes the first nor cancels its passes.
    if (clickDebouncer_.checkAndSet(windowId, start)) {
        if (debugClicksEnabled_) logger_.info(fmt::format("Taskbar click debounced windowId={}", windowId));
        if (handle) logClickFinished(windowId, start);
        return;
    }
    nextGlobalToken();
    if (!handle) {
        bool didActivate = activateOwnerApp(windowId);
        if (debugClicksEnabled_)
            logger_.info(fmt::format(
                "Taskbar click fallback windowId={} minimized={} didActivate={}", windowId,
                boolText(list_->lookup().isOnScreenByWindowId(windowId) == false), boolText(didActivate)));
        return;
    }
    auto state = readClickState(*handle, windowId);
    if (debugClicksEnabled_)
        logger_.info(fmt::format("Taskbar click windowId={} pid={} minimized={} focused={} frontmostPid={}",
                                 windowId, handle->pid, boolText(state.isMinimized),
                                 boolText(state.isFocused), state.frontmostPid));
    // Minimised is tested first, because a window that is off screen may still read as focused and
    // must then be restored. Otherwise a window already in front is minimised, and one behind
    // others is raised with `restore` false, which leaves its minimised attribute alone.
    if (state.isMinimized) {
        bringToFrontWithPasses(*handle, windowId, true);
    } else if (state.isFrontmost && (state.isFocused || state.isFrontWindow)) {
        minimizeOnMain(handle->window);
    } else {
        bringToFrontWithPasses(*handle, windowId, false);
    }
    logClickFinished(windowId, start);
}

}  // namespace qvt
