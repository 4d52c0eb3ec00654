/*
 * Keeps other applications' windows out of the taskbar band by shortening or moving them through
 * the Accessibility interface. A repeating timer gathers processes and bands on the main queue and
 * hands them to a serial work queue, which scans the windows; an observer on the frontmost
 * application catches changes between scans. Both ways share one record per window, and a window
 * is fitted only after its frame has held still for the settling time. Those records, the pending
 * checks, the cached bands and the observer are used on the work queue only, so new code touching
 * them must run there.
 */
#include "taskbar/overlap/TaskbarWindowOverlapGuard.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>

namespace qvt {

namespace {

constexpr double kClockSlack = 1e-6;

// Compared by exact text in isEligibleWindow. A window that reports no subrole is not excluded.
constexpr const char* kExcludedSubroles[] = {"AXSheet",          "AXPopover",       "AXSystemDialog",
                                             "AXFloatingWindow", "AXUtilityWindow", "AXUnknown"};

std::string trimmed(const std::string& text) {
    auto isSpace = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so text of nothing but white space gives an empty range
    // instead of running past the front.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

}  // namespace

std::shared_ptr<TaskbarWindowOverlapGuard> TaskbarWindowOverlapGuard::create(Ports ports,
                                                                             TaskbarHeightProvider heights) {
    // The callbacks hold weak_from_this, so a guard must be owned by a shared_ptr for any of them
    // to reach it.
    return std::make_shared<TaskbarWindowOverlapGuard>(ports, std::move(heights));
}

TaskbarWindowOverlapGuard::TaskbarWindowOverlapGuard(Ports ports, TaskbarHeightProvider heights)
    : ports_(ports),
      heights_(std::move(heights)),
      logger_(ports.log, "TaskbarWindowOverlapGuard"),
      workQueue_(ports.runtime.makeSerialQueue(kQueueLabel, QualityOfService::utility)) {}

TaskbarWindowOverlapGuard::~TaskbarWindowOverlapGuard() {
    if (workspaceObservation_) ports_.workspace.removeObserver(*workspaceObservation_);
}

void TaskbarWindowOverlapGuard::start() {
    // The timer doubles as the mark of a started guard, so a second call adds neither a timer nor
    // an observer.
    if (pollTimer_) return;
    installWorkspaceObserver();
    std::weak_ptr<TaskbarWindowOverlapGuard> weak = weak_from_this();
    pollTimer_ =
        ports_.runtime.scheduleRepeating(ports_.runtime.mainQueue(), kScanInterval, kScanTolerance, [weak] {
            if (auto self = weak.lock()) self->tick();
        });
    // The first scan is queued at once instead of one interval later.
    tick();
}

void TaskbarWindowOverlapGuard::installWorkspaceObserver() {
    if (workspaceObservation_) return;
    std::weak_ptr<TaskbarWindowOverlapGuard> weak = weak_from_this();
    workspaceObservation_ =
        ports_.workspace.addObserver([weak](WorkspaceEvent event, const RunningApplication&) {
            auto self = weak.lock();
            if (!self || event != WorkspaceEvent::didActivate) return;
            std::optional<int> pid;
            // The frontmost application is asked for here, in the workspace's callback, and only
            // its process number crosses to the work queue. With none in front the number stays
            // empty, and updateAXObserver drops the observer.
            if (auto front = self->ports_.workspace.frontmostApplication()) pid = front->processIdentifier;
            self->workQueue_->async([weak, pid] {
                if (auto guard = weak.lock()) guard->updateAXObserver(pid);
            });
        });
}

bool TaskbarWindowOverlapGuard::isTrusted() {
    // Asks without prompting the user, which matters because this runs on every tick and again
    // before a window is fitted.
    return ports_.accessibility.isProcessTrusted(TrustPrompt::none);
}

void TaskbarWindowOverlapGuard::tick() {
    if (!isTrusted()) {
        // Logged once in the guard's lifetime, not on each tick. The ticks go on, so the guard
        // starts working by itself when permission is granted.
        if (!didLogMissingTrust_) {
            didLogMissingTrust_ = true;
            logger_.info("Disabled: Accessibility permission not granted");
        }
        disableForMissingTrust();
        return;
    }
    TickInput input;
    if (auto front = ports_.workspace.frontmostApplication()) input.frontmostPID = front->processIdentifier;
    const int self = ports_.runtime.processId();
    for (const RunningApplication& app : ports_.workspace.runningApplications()) {
        // Leaves out this process, whose own windows must not be pushed about, and processes whose
        // activation policy is prohibited.
        if (app.processIdentifier == self || app.activationPolicy == ActivationPolicy::prohibited) continue;
        input.eligiblePIDs.push_back(app.processIdentifier);
    }
    input.constraints = screenConstraints();
    enqueueTick(std::move(input));
}

std::vector<ScreenConstraint> TaskbarWindowOverlapGuard::screenConstraints() {
    std::vector<ScreenConstraint> constraints;
    for (const Screen& screen : ports_.screens.screens()) {
        double height = heights_ ? heights_(screen) : 0;
        // A height of 0, also used when there is no provider, means no band on this screen, so its
        // windows are left alone.
        if (!(height > 0)) continue;
        std::optional<std::uint32_t> display = screen.displayNumber();
        if (!display) continue;
        Rect bounds = ports_.windowServer.displayBounds(*display);
        if (auto constraint = screenConstraint(bounds, screen.frame.height(), height)) {
            constraints.push_back(*constraint);
        }
    }
    // An empty list is still sent on: it replaces the cached bands, which makes scanWindows and
    // performClamp return early.
    if (constraints.empty() && !didLogSuspiciousConstraints_) {
        didLogSuspiciousConstraints_ = true;
        logger_.error("Disabled: unable to compute reasonable screen constraints (taskbar boundary).");
    }
    return constraints;
}

void TaskbarWindowOverlapGuard::disableForMissingTrust() {
    // Runs behind work already queued. A check that still fires afterwards finds no entry in
    // pendingClamps_ and returns, and a drain finds no pending tick.
    workQueue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->teardownAXObserver();
        self->pendingClamps_.clear();
        self->constraintsCache_.clear();
        self->pendingTick_.reset();
    });
}

void TaskbarWindowOverlapGuard::enqueueTick(TickInput input) {
    std::weak_ptr<TaskbarWindowOverlapGuard> weak = weak_from_this();
    workQueue_->async([weak, input = std::move(input)] {
        auto self = weak.lock();
        if (!self) return;
        // Storing and scanning are separate tasks for the sake of the queue's order. If ticks 2
        // and 3 arrive during scan 1, both are stored before the first drain runs; that drain
        // scans with the values of tick 3, and the second finds nothing to do.
        self->constraintsCache_ = input.constraints;
        self->pendingTick_ = input;
        // Ticks that queue up behind a scan collapse into one scan with the newest values.
        self->workQueue_->async([weak] {
            if (auto guard = weak.lock()) guard->drainTicks();
        });
    });
}

void TaskbarWindowOverlapGuard::drainTicks() {
    while (!tickInFlight_ && pendingTick_) {
        tickInFlight_ = true;
        TickInput input = std::move(*pendingTick_);
        // Emptied before the scan, since a moved-from optional still counts as holding a value and
        // the loop would run again.
        pendingTick_.reset();
        updateAXObserver(input.frontmostPID);
        scanWindows(ports_.runtime.monotonicNow(), input.eligiblePIDs);
        tickInFlight_ = false;
    }
}

void TaskbarWindowOverlapGuard::scanWindows(double now, const std::vector<int>& pids) {
    if (constraintsCache_.empty()) return;
    std::vector<WindowKey> seen;
    const int self = ports_.runtime.processId();
    for (int pid : pids) {
        if (pid == self) continue;
        AXElement application = ports_.accessibility.applicationElement(pid);
        std::optional<std::vector<AXElement>> windows =
            axElements(ports_.accessibility.copyAttributeValue(application, kAXWindows));
        // An application that does not give its window list is passed over for this scan; the
        // others are still scanned.
        if (!windows) continue;
        for (AXElement window : *windows) scanWindow(now, pid, window, seen);
    }
    // Sorted for the binary search below. Only windows that overlap a band are in seen, so the
    // record of a window that now fits is dropped once it has not been refreshed for the
    // observation lifetime.
    std::sort(seen.begin(), seen.end());
    std::erase_if(observationsByWindow_, [&](const auto& entry) {
        bool wasSeen = std::binary_search(seen.begin(), seen.end(), entry.first);
        return !wasSeen && now - entry.second.lastSeen >= kObservationLifetime;
    });
}

void TaskbarWindowOverlapGuard::scanWindow(double now, int pid, AXElement window,
                                           std::vector<WindowKey>& seen) {
    if (!isEligibleWindow(window)) return;
    std::optional<Rect> frame = frameOf(window);
    if (!frame) return;
    std::optional<ScreenConstraint> constraint = overlappingConstraint(*frame, constraintsCache_);
    if (!constraint) return;
    WindowKey key{pid, axWindowID(window)};
    seen.push_back(key);
    // True means the frame is new, changed or not yet still for long enough, so the fitting is put
    // off. This keeps the guard from pulling at a window while the user is dragging or resizing
    // it.
    if (recordObservation(key, *frame, now)) {
        scheduleClamp(key, window, 0);
    } else {
        fitWindow(key, window, *constraint);
    }
}

bool TaskbarWindowOverlapGuard::isEligibleWindow(AXElement window) {
    // A missing role compares unequal and excludes the element, whereas a missing minimized
    // attribute counts as not minimized.
    if (axString(ports_.accessibility.copyAttributeValue(window, kAXRole)) != "AXWindow") return false;
    if (axBool(ports_.accessibility.copyAttributeValue(window, kAXMinimized)) == true) return false;
    if (auto subrole = axString(ports_.accessibility.copyAttributeValue(window, kAXSubrole))) {
        for (const char* excluded : kExcludedSubroles) {
            if (*subrole == excluded) return false;
        }
    }
    return true;
}

std::optional<Rect> TaskbarWindowOverlapGuard::frameOf(AXElement window) {
    std::optional<Point> position = axPoint(ports_.accessibility.copyAttributeValue(window, kAXPosition));
    if (!position) return std::nullopt;
    std::optional<Size> size = axSize(ports_.accessibility.copyAttributeValue(window, kAXSize));
    if (!size) return std::nullopt;
    return Rect{*position, *size};
}

// Tries the window number, then a hash of the trimmed identifier, then the element's own hash. The
// result is only one half of the key; the process number is the other, so equal numbers in two
// processes stay apart.
std::int64_t TaskbarWindowOverlapGuard::axWindowID(AXElement window) {
    if (auto number = axNumber(ports_.accessibility.copyAttributeValue(window, kAXWindowNumber));
        number && *number > 0) {
        return static_cast<std::int64_t>(*number);
    }
    if (auto identifier = axString(ports_.accessibility.copyAttributeValue(window, kAXIdentifier))) {
        std::string text = trimmed(*identifier);
        if (!text.empty()) return static_cast<std::int64_t>(std::hash<std::string>{}(text));
    }
    return static_cast<std::int64_t>(window.hash());
}

// Answers true while the window is still settling, false once its frame has been steady for the
// settling time. Each call also updates the record, so it is part of the timing and not a plain
// query.
bool TaskbarWindowOverlapGuard::recordObservation(const WindowKey& key, const Rect& frame, double now) {
    auto found = observationsByWindow_.find(key);
    if (found != observationsByWindow_.end() &&
        rectsNearlyEqual(found->second.lastBounds, frame, overlap::kSameFrameTolerance)) {
        // Only the time is refreshed, while lastBounds stays at the frame of the last change, so
        // slow drift adds up. From x 100, a step to 100.4 is within the tolerance of 0.5, but
        // 100.8 is measured against 100 and counts as a change.
        found->second.lastSeen = now;
        // A check scheduled exactly one settling time after the change counts as settled, whatever
        // the rounding of the clock's seconds.
        return now - found->second.lastChange < kSettleSeconds - kClockSlack;
    }
    // The whole record is replaced, which restarts the settling time and also drops an unfittable
    // mark, so a window that changed is tried again.
    observationsByWindow_[key] = WindowObservation{frame, now, now};
    return true;
}

void TaskbarWindowOverlapGuard::scheduleClamp(const WindowKey& key, AXElement window, int attempt) {
    // A fresh number for each scheduling lets performClamp recognise a task that was replaced
    // after it had already been set going.
    std::uint64_t id = nextClampId_++;
    std::weak_ptr<TaskbarWindowOverlapGuard> weak = weak_from_this();
    PendingClamp& pending = pendingClamps_[key];
    pending.id = id;
    // Replacing the task cancels the one it replaces.
    pending.task = workQueue_->asyncAfter(kSettleSeconds, [weak, key, window, attempt, id] {
        if (auto self = weak.lock()) self->performClamp(key, window, attempt, id);
    });
}

void TaskbarWindowOverlapGuard::performClamp(const WindowKey& key, AXElement window, int attempt,
                                             std::uint64_t id) {
    auto pending = pendingClamps_.find(key);
    if (pending == pendingClamps_.end() || pending->second.id != id) return;
    // Removed before the checks, so a retry below stores a new entry that nothing afterwards
    // erases.
    pendingClamps_.erase(pending);
    // Permission and bands may have gone during the wait, so both are asked for again.
    if (!isTrusted() || constraintsCache_.empty()) return;
    // The observer schedules fittings for whatever window has focus, so the scan's rules are
    // applied again here: a focused sheet, dialog or floating panel is never resized.
    if (!isEligibleWindow(window)) return;
    std::optional<Rect> frame = frameOf(window);
    if (!frame) return;
    std::optional<ScreenConstraint> constraint = overlappingConstraint(*frame, constraintsCache_);
    if (!constraint) return;
    // A window first noticed through the observer may have no record yet: this call then creates
    // it and answers true, and the fitting waits for the next attempt. The attempt limit ends the
    // chain for a window that keeps changing; a later scan or notification starts again from 0.
    if (!recordObservation(key, *frame, ports_.runtime.monotonicNow())) {
        fitWindow(key, window, *constraint);
    } else if (attempt < kLastClampAttempt) {
        scheduleClamp(key, window, attempt + 1);
    }
}

// Both callers have just recorded the frame, so the record exists and lastBounds is within
// tolerance of where the window was found.
void TaskbarWindowOverlapGuard::fitWindow(const WindowKey& key, AXElement window,
                                          const ScreenConstraint& constraint) {
    WindowObservation& observation = observationsByWindow_[key];
    // Stops the guard from pulling forever at a window that cannot be fitted. If the attempt left
    // the frame as it was, the mark matches at once. If it changed the frame, the next observation
    // starts a new record, and one more attempt that ends in the same frame sets a mark that
    // matches.
    if (observation.unfittable &&
        rectsNearlyEqual(observation.lastBounds, *observation.unfittable, overlap::kSameFrameTolerance)) {
        return;
    }
    observation.unfittable = clampWindow(window, constraint);
}

// Answers the frame the window was left with when it still overlaps; nothing when it fits or its
// frame can no longer be read. fitWindow stores that answer as the unfittable mark.
std::optional<Rect> TaskbarWindowOverlapGuard::clampWindow(AXElement window,
                                                           const ScreenConstraint& constraint) {
    std::optional<Rect> frame = frameOf(window);
    if (!frame || !reachesIntoBand(*frame, constraint)) return std::nullopt;
    // Shortening comes first because it leaves the window's origin where the user put it. A
    // refused size change falls through to the move with the frame unchanged.
    if (std::optional<double> height = shortenedHeight(*frame, constraint)) {
        if (setAXValue(window, kAXSize, AXValue{Size{frame->width(), *height}})) {
            // A window with a minimum size of its own may take less than asked and still overlap.
            frame = frameOf(window);
            if (!frame || !reachesIntoBand(*frame, constraint)) return std::nullopt;
        }
    }
    // Uses the height the window really took. With the band at 1032, a window at y 500 is asked
    // for a height of 532; if it stops at 560 its bottom is at 1060, and it moves to y 472.
    setAXValue(window, kAXPosition, AXValue{movedOrigin(*frame, constraint)});
    // Success of the call is not taken as proof; the frame is read back to see whether the window
    // left the band.
    frame = frameOf(window);
    if (!frame || !reachesIntoBand(*frame, constraint)) return std::nullopt;
    return frame;
}

bool TaskbarWindowOverlapGuard::setAXValue(AXElement element, const char* attribute, const AXValue& value) {
    if (!ports_.accessibility.isAttributeSettable(element, attribute)) return false;
    return ports_.accessibility.setAttributeValue(element, attribute, value) == kAXErrorSuccess;
}

// Follows the frontmost application, and is called both on activation and on each scan, so a
// missed activation is made good by the next tick. No process, this process or a lost permission
// leaves nothing observed.
void TaskbarWindowOverlapGuard::updateAXObserver(std::optional<int> pid) {
    if (!isTrusted() || !pid || *pid == ports_.runtime.processId()) {
        teardownAXObserver();
        return;
    }
    // Keeps the present observer and its focused window, so repeated ticks do not register again
    // or schedule needless checks.
    if (observed_ && observed_->pid == *pid) return;
    teardownAXObserver();
    attachAXObserver(*pid);
}

void TaskbarWindowOverlapGuard::attachAXObserver(int pid) {
    std::weak_ptr<TaskbarWindowOverlapGuard> weak = weak_from_this();
    auto observer =
        ports_.accessibility.createObserver(pid, [weak](AXElement element, const std::string& name) {
            auto self = weak.lock();
            if (!self) return;
            // The callback only passes the event on, since observed_ and the pending checks are
            // used on the work queue.
            self->workQueue_->async([weak, element, name] {
                if (auto guard = weak.lock()) guard->handleAXNotification(element, name);
            });
        });
    // observed_ stays empty here, so the next tick that finds this application in front tries
    // again.
    if (!observer) {
        logger_.debug(fmt::format("AXObserverCreate failed pid={} code={}", pid, kAXErrorFailure));
        return;
    }
    AXElement application = ports_.accessibility.applicationElement(pid);
    observer->addNotification(application, kAXFocusedWindowChangedNotification);
    // Set before observeFocusedWindow, which works on observed_ and returns at once when it is
    // empty.
    observed_ = ObservedApplication{pid, std::move(observer), application, std::nullopt};
    observeFocusedWindow();
}

void TaskbarWindowOverlapGuard::observeFocusedWindow() {
    if (!observed_) return;
    // The earlier window's notifications are removed first, so that only the focused window
    // reports moves and resizes.
    if (observed_->focusedWindow) {
        observed_->observer->removeNotification(*observed_->focusedWindow, kAXMovedNotification);
        observed_->observer->removeNotification(*observed_->focusedWindow, kAXResizedNotification);
        observed_->focusedWindow.reset();
    }
    std::optional<AXElement> focused =
        axElement(ports_.accessibility.copyAttributeValue(observed_->application, kAXFocusedWindow));
    if (!focused) return;
    observed_->focusedWindow = focused;
    observed_->observer->addNotification(*focused, kAXMovedNotification);
    observed_->observer->addNotification(*focused, kAXResizedNotification);
    // Focus alone may bring up a window that already overlaps, so one check is scheduled without
    // waiting for it to move.
    scheduleClamp({observed_->pid, axWindowID(*focused)}, *focused, 0);
}

void TaskbarWindowOverlapGuard::handleAXNotification(AXElement element, const std::string& name) {
    // A notification queued before a teardown can run after it; with nothing observed it is
    // dropped.
    if (!observed_) return;
    if (name == kAXFocusedWindowChangedNotification) {
        observeFocusedWindow();
    } else if (name == kAXMovedNotification || name == kAXResizedNotification) {
        // Each move or resize replaces the pending check for that window, so a drag that sends
        // many notifications ends in one check, a settling time after the last.
        scheduleClamp({observed_->pid, axWindowID(element)}, element, 0);
    }
}

void TaskbarWindowOverlapGuard::teardownAXObserver() {
    if (!observed_) return;
    observed_->observer->removeNotification(observed_->application, kAXFocusedWindowChangedNotification);
    if (observed_->focusedWindow) {
        observed_->observer->removeNotification(*observed_->focusedWindow, kAXMovedNotification);
        observed_->observer->removeNotification(*observed_->focusedWindow, kAXResizedNotification);
    }
    // Comes last, because the removals above need the observer and the elements it holds.
    observed_.reset();
}

}  // namespace qvt
