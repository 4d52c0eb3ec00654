// WindowServer: the window server's facts and services: the window list, the active displays, the
// private ordering calls, and the event-access checks.
//
//   auto rows = windowServer.copyWindowInfo(kCGWindowListExcludeDesktopElements, 0);  // front to back
//   if (!rows) ...;                                           // the call failed
//   auto displays = windowServer.activeDisplayList();         // CGGetActiveDisplayList
//   if (auto cid = windowServer.mainConnectionID()) windowServer.orderWindow(*cid, window, 1, 0);
//   if (!windowServer.preflightListenEventAccess()) missing.push_back(PermissionKind::inputMonitoring);
//
// The window list (CGWindowListCopyWindowInfo) answers one row per window, each with the keys the
// platform filled: a key it left out is absent here, so callers choose their own defaults. Bounds
// are in global display coordinates: the origin is the top left of the main display and y grows
// downwards (unlike Screens.h).
//
// The ordering calls are functions of the platform's private window-server library (SkyLight) and
// of HIServices, which the adapter binds at run time by path and symbol name. A library that does
// not load or a symbol that is not found leaves that function absent: its call answers nothing and
// does nothing. A present function answers its status, 0 meaning success.
//
// Listening to input events (Input Monitoring) and posting events are separate privacy grants the
// user gives in System Settings. A preflight never shows anything; a request shows the system's
// dialog when access was never decided, and answers the access as it stands (a grant made in the
// dialog shows only in later checks).
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace qvt {

// CGWindowListOption bits.
inline constexpr std::uint32_t kCGWindowListOptionAll = 0;
inline constexpr std::uint32_t kCGWindowListOptionOnScreenOnly = 1;
inline constexpr std::uint32_t kCGWindowListOptionOnScreenAboveWindow = 2;
inline constexpr std::uint32_t kCGWindowListOptionOnScreenBelowWindow = 4;
inline constexpr std::uint32_t kCGWindowListOptionIncludingWindow = 8;
inline constexpr std::uint32_t kCGWindowListExcludeDesktopElements = 16;

// One row of the window list; each member is absent when the platform left its key out.
struct WindowInfo {
    std::optional<std::int64_t> number;    // kCGWindowNumber
    std::optional<std::int64_t> ownerPID;  // kCGWindowOwnerPID
    std::optional<std::string> ownerName;  // kCGWindowOwnerName
    std::optional<std::string> name;       // kCGWindowName (the title; needs screen recording)
    std::optional<Rect> bounds;            // kCGWindowBounds
    std::optional<std::int64_t> layer;     // kCGWindowLayer
    std::optional<double> alpha;           // kCGWindowAlpha
    std::optional<bool> isOnscreen;        // kCGWindowIsOnscreen

    bool operator==(const WindowInfo&) const = default;
};

// HIServices' ProcessSerialNumber.
struct ProcessSerialNumber {
    std::uint32_t highLongOfPSN = 0;
    std::uint32_t lowLongOfPSN = 0;

    bool operator==(const ProcessSerialNumber&) const = default;
};

// The private functions the ordering calls bind.
enum class WindowServerFunction {
    mainConnectionID,
    orderWindow,
    setFrontWindow,
    setFrontProcessWithOptions,
    getProcessForPID
};

// Where a synthesised event claims to come from (CGEventSourceStateID).
enum class EventSourceState { combinedSession, hidSystem };

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // CGWindowListCopyWindowInfo(options, relativeWindow): the rows front to back, or nothing when
    // the call failed.
    virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(std::uint32_t options,
                                                                  std::uint32_t relativeWindow) = 0;

    // CGGetActiveDisplayList, asked for the count and then the ids; nothing when it fails.
    virtual std::optional<std::vector<std::uint32_t>> activeDisplayList() = 0;
    // CGDisplayBounds of a display (global display coordinates); an empty rectangle when unknown.
    virtual Rect displayBounds(std::uint32_t displayId) = 0;

    // Whether the private function was bound.
    virtual bool hasFunction(WindowServerFunction function) const = 0;
    // SLSMainConnectionID.
    virtual std::optional<std::int32_t> mainConnectionID() = 0;
    // SLSOrderWindow(connection, window, mode, relative window).
    virtual std::optional<std::int32_t> orderWindow(std::int32_t connection, std::uint32_t window,
                                                    std::int32_t mode, std::uint32_t relativeWindow) = 0;
    // SLSSetFrontWindow(connection, window).
    virtual std::optional<std::int32_t> setFrontWindow(std::int32_t connection, std::uint32_t window) = 0;
    // SLPSSetFrontProcessWithOptions(serial number, options).
    virtual std::optional<std::int32_t> setFrontProcessWithOptions(const ProcessSerialNumber& process,
                                                                   std::uint32_t options) = 0;
    // GetProcessForPID(pid, serial number to fill).
    virtual std::optional<std::int32_t> getProcessForPID(std::int32_t processIdentifier,
                                                         ProcessSerialNumber& process) = 0;

    // CGPreflightListenEventAccess / CGRequestListenEventAccess.
    virtual bool preflightListenEventAccess() = 0;
    virtual bool requestListenEventAccess() = 0;

    // CGPreflightPostEventAccess / CGRequestPostEventAccess.
    virtual bool preflightPostEventAccess() = 0;
    virtual bool requestPostEventAccess() = 0;

    // CGEventSourceCreate: whether an event source of that state can be made now.
    virtual bool canCreateEventSource(EventSourceState /*state*/) { return false; }
    // A keyboard event from a source of that state, with the flags word, posted at the HID event
    // tap: it reaches the frontmost application as if typed. False when the event could not be made.
    virtual bool postKeyboardEvent(EventSourceState /*state*/, std::uint16_t /*keyCode*/, bool /*keyDown*/,
                                   std::uint64_t /*flags*/) {
        return false;
    }
};

}  // namespace qvt
