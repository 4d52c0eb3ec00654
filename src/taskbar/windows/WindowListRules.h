// WindowListRules: the window list's fixed rules, as plain functions over rows, so each can be
// checked on its own: which rows are ignorable, which Accessibility windows confirm which rows,
// how look-alike rows are merged, which display a window is on, which window is active, and the
// order of the buttons. Plain functions; no thread affinity.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/WindowServer.h"
#include "taskbar/windows/WindowListTypes.h"

namespace qvt {

inline constexpr const char* kFinderBundleIdentifier = "com.apple.finder";

using DisplayList = std::vector<std::pair<std::uint32_t, Rect>>;

// A row of the window server's list in the window list's terms; `isOnScreen` is decided by the
// caller, as each call site has its own rule.
WindowServerWindow serverWindowFromInfo(const WindowInfo& info, bool isOnScreen);
// The same, taking over the row's title instead of copying it where it needs no trimming.
WindowServerWindow serverWindowFromInfo(WindowInfo&& info, bool isOnScreen);

// Rows the taskbar never shows: without bounds and title, a sliver, a bar, or an untitled small
// window.
bool isIgnorableServerWindow(const WindowServerWindow& row);

// The rows of an application with two or more rows that Accessibility confirms as its windows.
std::vector<WindowServerWindow> crossCheckWithAccessibility(
    const std::vector<WindowServerWindow>& rows, const std::vector<AXWindowDescriptor>& descriptors,
    bool isFinder);

// One row per group of rows whose bounds agree at a quarter of their size, then the rows without bounds.
std::vector<WindowServerWindow> dedupeByBounds(const std::vector<WindowServerWindow>& rows,
                                               std::optional<std::int64_t> preferredWindowId);

// The display whose bounds contain the window's centre, else the one it overlaps most.
std::optional<std::uint32_t> displayIdFor(const std::optional<Rect>& bounds, const DisplayList& displays);

// The frontmost qualifying window of the on-screen rows, else the previous one.
std::optional<std::int64_t> activeWindowIdFrom(const std::vector<WindowInfo>& onScreenRows,
                                               const std::function<bool(int pid)>& isCandidate, int ownPid,
                                               std::optional<std::int64_t> previous);
std::optional<std::int64_t> activeWindowIdFrom(const std::vector<WindowInfo>& onScreenRows,
                                               const std::set<int>& candidatePids, int ownPid,
                                               std::optional<std::int64_t> previous);

// By bundle identifier in code-point order, then by window number.
void sortWindowItems(std::vector<TaskbarWindowItem>& items);

}  // namespace qvt
