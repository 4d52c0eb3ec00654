// TaskbarWindowOverlapGuard: keeps other applications' windows out of the taskbar's band at the
// bottom of each display, shortening them so their bottom edge meets the band or, where that is
// not possible, moving them up.
//
//   auto guard = TaskbarWindowOverlapGuard::create(ports, [weak](const Screen& screen) { ... height });
//   guard->start();   // on the main queue, once; later calls do nothing
//
// It works in two ways at once: a full scan of the windows of every application every 5 s (through
// Accessibility), and an Accessibility observer on the frontmost application that reacts as soon as
// its focused window changes, moves or is resized. A window is fitted only once it has stopped
// moving (the same frame, within half a point, for 0.22 s), so a window being dragged is not fought
// with; it is checked again every 0.22 s, up to 17 times, then left for the next scan.
//
// Both ways apply the same rules: only standard windows (not sheets, popovers, dialogs, floating or
// utility panels, not minimised), at least 40 × 40 points, not full screen, reaching more than one
// point into a band. Shortening never leaves a window less than 40 points high; a window that
// refuses the new size (a minimum size of its own) or would be too short moves up instead.
//
// Without Accessibility trust, or without any display with a sensible band, it does nothing (and
// says so once per process). Time is the monotonic clock.
// Thread affinity: start, tick and the height closure on the main queue; everything else (scans,
// observations, pending fittings, the observer) is confined to its serial work queue. Queued work
// and callbacks hold the guard weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "taskbar/overlap/OverlapGeometry.h"

namespace qvt {

class TaskbarWindowOverlapGuard : public std::enable_shared_from_this<TaskbarWindowOverlapGuard> {
public:
    static constexpr const char* kQueueLabel = "com.quorvantile.macos.taskbar.overlapguard";
    static constexpr double kScanInterval = 5.0;
    static constexpr double kScanTolerance = 1.0;
    static constexpr double kSettleSeconds = 0.22;
    static constexpr int kLastClampAttempt = 16;
    static constexpr double kObservationLifetime = 2.0;

    // The height in points the taskbar keeps free at the bottom of the screen; 0 without one.
    using TaskbarHeightProvider = std::function<double(const Screen& screen)>;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        Accessibility& accessibility;
        Screens& screens;
        WindowServer& windowServer;
    };

    struct WindowKey {
        int pid = 0;
        std::int64_t windowID = 0;
        auto operator<=>(const WindowKey&) const = default;
    };

    static std::shared_ptr<TaskbarWindowOverlapGuard> create(Ports ports, TaskbarHeightProvider heights);
    TaskbarWindowOverlapGuard(Ports ports, TaskbarHeightProvider heights);
    ~TaskbarWindowOverlapGuard();
    TaskbarWindowOverlapGuard(const TaskbarWindowOverlapGuard&) = delete;
    TaskbarWindowOverlapGuard& operator=(const TaskbarWindowOverlapGuard&) = delete;

    // Installs the activation observer and the 5 s timer and scans once at once. Main queue.
    void start();
    bool isStarted() const { return pollTimer_ != nullptr; }
    // One timer firing: reads the trust, the applications and the bands on the main queue and hands
    // them to the work queue for a scan.
    void tick();
    // The bands of the latest tick, on the main queue.
    std::vector<ScreenConstraint> screenConstraints();

private:
    struct WindowObservation {
        Rect lastBounds;
        double lastChange = 0;  // monotonic seconds
        double lastSeen = 0;
        // The frame a fitting had to leave overlapping (a minimum size taller than the room); the
        // window is not tried again until its frame changes.
        std::optional<Rect> unfittable;
    };
    struct PendingClamp {
        std::uint64_t id = 0;
        ScopedTask task;
    };
    struct ObservedApplication {
        int pid = 0;
        std::unique_ptr<AXObserver> observer;
        AXElement application;
        std::optional<AXElement> focusedWindow;
    };
    struct TickInput {
        std::optional<int> frontmostPID;
        std::vector<int> eligiblePIDs;
        std::vector<ScreenConstraint> constraints;
    };

    bool isTrusted();
    void installWorkspaceObserver();
    void enqueueTick(TickInput input);
    void disableForMissingTrust();

    // ---- on the work queue ----
    void drainTicks();
    void scanWindows(double now, const std::vector<int>& pids);
    void scanWindow(double now, int pid, AXElement window, std::vector<WindowKey>& seen);
    // Role, minimised state and subrole allow fitting the window.
    bool isEligibleWindow(AXElement window);
    std::optional<Rect> frameOf(AXElement window);
    std::int64_t axWindowID(AXElement window);
    bool recordObservation(const WindowKey& key, const Rect& frame, double now);
    void scheduleClamp(const WindowKey& key, AXElement window, int attempt);
    void performClamp(const WindowKey& key, AXElement window, int attempt, std::uint64_t id);
    void fitWindow(const WindowKey& key, AXElement window, const ScreenConstraint& constraint);
    // Shortens or moves the window; answers its frame when it still overlaps afterwards.
    std::optional<Rect> clampWindow(AXElement window, const ScreenConstraint& constraint);
    bool setAXValue(AXElement element, const char* attribute, const AXValue& value);
    void updateAXObserver(std::optional<int> pid);
    void attachAXObserver(int pid);
    void observeFocusedWindow();
    void handleAXNotification(AXElement element, const std::string& name);
    void teardownAXObserver();

    Ports ports_;
    TaskbarHeightProvider heights_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> workQueue_;
    // Main queue.
    std::unique_ptr<RepeatingTimer> pollTimer_;
    std::optional<WorkspaceObservation> workspaceObservation_;
    bool didLogMissingTrust_ = false;
    bool didLogSuspiciousConstraints_ = false;
    // Work queue.
    std::optional<ObservedApplication> observed_;
    std::map<WindowKey, PendingClamp> pendingClamps_;
    std::map<WindowKey, WindowObservation> observationsByWindow_;
    std::vector<ScreenConstraint> constraintsCache_;
    std::optional<TickInput> pendingTick_;
    bool tickInFlight_ = false;
    std::uint64_t nextClampId_ = 1;
};

}  // namespace qvt
