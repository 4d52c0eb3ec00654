/*
 * Answers window-list, display and ordering calls from the simulated desktop and workspace, with
 * failures that tests can switch on. The ordering functions go through call(), which checks
 * presence, records the text and yields the status; only a status of 0 lets the call go on to its
 * effect on the desktop or the workspace. mutex_ guards the switches and call records, and it is
 * released before the desktop or workspace is asked.
 */
#include "platform/sim/SimWindowServer.h"

#include <fmt/format.h>

#include <algorithm>

namespace qvt::sim {

namespace {

constexpr std::int32_t kConnection = 1;
constexpr std::int32_t kProcNotFound = -600;

}  // namespace

// Builds a list row from a window's spec and looks its owner up by process ID. The binary search
// needs ownerNames in ascending order, as localizedNamesByProcess returns it.
WindowInfo SimWindowServer::rowFor(const SimDesktop::WindowView& window, bool isOnScreen,
                                   const OwnerNames& ownerNames) const {
    WindowInfo row;
    row.number = window.number;
    row.ownerPID = window.ownerPID;
    row.name = window.spec.title;
    row.bounds = window.spec.frame;
    row.layer = window.spec.layer;
    row.alpha = window.spec.alpha;
    row.isOnscreen = isOnScreen;
    auto owner = std::lower_bound(ownerNames.begin(), ownerNames.end(), window.ownerPID,
                                  [](const auto& entry, int pid) { return entry.first < pid; });
    // lower_bound stops at the first ID not below the one sought: with owners 5 and 9, a search
    // for 7 lands on 9. The equality test keeps that name off the row, and ownerName stays unset.
    if (owner != ownerNames.end() && owner->first == window.ownerPID) row.ownerName = owner->second;
    return row;
}

std::optional<std::vector<WindowInfo>> SimWindowServer::copyWindowInfo(std::uint32_t options,
                                                                       std::uint32_t relativeWindow) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the failure check, so failed calls show up in windowListCallCount too.
        ++listCalls_[options];
        // The whole option value must match: a failure set for one combination leaves every other
        // combination working.
        if (failingLists_.contains(options)) return std::nullopt;
    }
    // Fetched once per list, so that rowFor need not ask the workspace again for each window.
    auto ownerNames = workspace_.localizedNamesByProcess();
    std::vector<WindowInfo> rows;
    // This option wins over the others. An unknown window gives an empty list, which is not the
    // failure that nullopt reports.
    if (options & kCGWindowListOptionIncludingWindow) {
        if (auto window = desktop_.window(relativeWindow))
            rows.push_back(
                rowFor({*window, window->number, window->ownerPID}, window->isOnScreen, ownerNames));
        return rows;
    }
    // The count of all windows is the upper bound; an on-screen list may fill less of it.
    rows.reserve(desktop_.windowCount());
    desktop_.visitWindows(options & kCGWindowListOptionOnScreenOnly,
                          [&](const SimDesktop::WindowView& window, bool isOnScreen) {
                              rows.push_back(rowFor(window, isOnScreen, ownerNames));
                          });
    return rows;
}

std::optional<std::vector<std::uint32_t>> SimWindowServer::activeDisplayList() {
    {
        std::lock_guard lock(mutex_);
        if (failDisplays_) return std::nullopt;
    }
    std::vector<std::uint32_t> ids;
    for (const auto& display : desktop_.displays()) ids.push_back(display.id);
    return ids;
}

Rect SimWindowServer::displayBounds(std::uint32_t displayId) {
    for (const auto& display : desktop_.displays()) {
        if (display.id == displayId) return display.bounds;
    }
    // An unknown display gets an empty rectangle, not an error.
    return {};
}

bool SimWindowServer::hasFunction(WindowServerFunction function) const {
    std::lock_guard lock(mutex_);
    return !absent_.contains(function);
}

// An absent function returns nullopt before anything is recorded, while a present one is recorded
// whatever its status. Functions without a set status answer 0.
std::optional<std::int32_t> SimWindowServer::call(WindowServerFunction function, std::string text) {
    std::lock_guard lock(mutex_);
    if (absent_.contains(function)) return std::nullopt;
    calls_.push_back(std::move(text));
    auto it = statuses_.find(function);
    return it == statuses_.end() ? 0 : it->second;
}

std::optional<std::int32_t> SimWindowServer::mainConnectionID() {
    // Only absence matters here; a status set for this function does not alter the connection
    // returned.
    auto status = call(WindowServerFunction::mainConnectionID, "SLSMainConnectionID()");
    if (!status) return std::nullopt;
    return kConnection;
}

std::optional<std::int32_t> SimWindowServer::orderWindow(std::int32_t connection, std::uint32_t window,
                                                         std::int32_t mode, std::uint32_t relativeWindow) {
    auto status = call(WindowServerFunction::orderWindow,
                       fmt::format("SLSOrderWindow({},{},{},{})", connection, window, mode, relativeWindow));
    // An absent function's nullopt compares unequal to 0, so this also covers that case. Other
    // modes, relative windows or connections are recorded but leave the desktop's order alone.
    if (status == 0 && connection == kConnection && mode == 1 && relativeWindow == 0) desktop_.raise(window);
    return status;
}

std::optional<std::int32_t> SimWindowServer::setFrontWindow(std::int32_t connection, std::uint32_t window) {
    auto status = call(WindowServerFunction::setFrontWindow,
                       fmt::format("SLSSetFrontWindow({},{})", connection, window));
    if (status == 0 && connection == kConnection) desktop_.raise(window);
    return status;
}

std::optional<std::int32_t> SimWindowServer::setFrontProcessWithOptions(const ProcessSerialNumber& process,
                                                                        std::uint32_t options) {
    auto status = call(WindowServerFunction::setFrontProcessWithOptions,
                       fmt::format("SLPSSetFrontProcessWithOptions({}:{},{})", process.highLongOfPSN,
                                   process.lowLongOfPSN, options));
    // The low half carries the process ID, matching the {0, pid} that getProcessForPID hands out.
    // A process that is not running or refuses activation turns the result into kProcNotFound.
    if (status == 0 && process.highLongOfPSN == 0) {
        if (!workspace_.activate(static_cast<int>(process.lowLongOfPSN), ActivationOptions::none))
            return kProcNotFound;
    }
    return status;
}

std::optional<std::int32_t> SimWindowServer::getProcessForPID(std::int32_t processIdentifier,
                                                              ProcessSerialNumber& process) {
    auto status =
        call(WindowServerFunction::getProcessForPID, fmt::format("GetProcessForPID({})", processIdentifier));
    // Both nullopt and a non-zero status leave here, and process keeps the value the caller gave
    // it.
    if (status != 0) return status;
    for (const auto& app : workspace_.runningApplications()) {
        if (app.processIdentifier == processIdentifier) {
            process = {0, static_cast<std::uint32_t>(processIdentifier)};
            return 0;
        }
    }
    return kProcNotFound;
}

void SimWindowServer::failWindowList(std::uint32_t options, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail) {
        failingLists_.insert(options);
    } else {
        failingLists_.erase(options);
    }
}

void SimWindowServer::failDisplayList(bool fail) {
    std::lock_guard lock(mutex_);
    failDisplays_ = fail;
}

void SimWindowServer::setFunctionPresent(WindowServerFunction function, bool present) {
    std::lock_guard lock(mutex_);
    if (present) {
        absent_.erase(function);
    } else {
        absent_.insert(function);
    }
}

void SimWindowServer::setFunctionStatus(WindowServerFunction function, std::int32_t status) {
    std::lock_guard lock(mutex_);
    statuses_[function] = status;
}

std::vector<std::string> SimWindowServer::orderingCalls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void SimWindowServer::clearOrderingCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

int SimWindowServer::windowListCallCount(std::uint32_t options) const {
    std::lock_guard lock(mutex_);
    // find adds no entry, so asking about options never used leaves the record as it is and gives
    // 0.
    auto it = listCalls_.find(options);
    return it == listCalls_.end() ? 0 : it->second;
}

}  // namespace qvt::sim

namespace qvt::sim {

// A refused source state returns false and records nothing. Otherwise the frontmost process is
// stored with the key, because it may have changed by the time a test reads the record.
bool SimWindowServer::postKeyboardEvent(EventSourceState state, std::uint16_t keyCode, bool keyDown,
                                        std::uint64_t flags) {
    if (!canCreateEventSource(state)) return false;
    postedKeys_.push_back({keyCode, keyDown, flags, workspace_.frontmostProcess(), state});
    return true;
}

}  // namespace qvt::sim
