// FlyoutGeometry: the frames of the flyout panels on a screen, given the screen's full frame, the
// band its taskbar reserves at the bottom and the panel's default size.
//
//   Rect frame = calendarFrame(screen.frame, reserved, {750, 450});   // bottom right, 12-point margins
//
// Clamping a value into [low, high] raises it to low first and then lowers it to high, so a panel
// larger than its screen keeps its far edge on the screen. Pure functions.
#pragma once

#include <optional>

#include "platform/Geometry.h"

namespace qvt {

// max(value, low), then min(that, high).
double clampToRange(double value, double low, double high);

// A rectangle of that origin and size moved so it stays on the screen: x clamped, then y.
Rect clampedIntoScreen(const Rect& screen, Point origin, Size size);

// Start: at the left edge on top of the taskbar band. Its height shrinks to the room above the band
// so the top of the menu never leaves a short screen.
Rect startFlyoutFrame(const Rect& screen, double reserved, Size size);

// Search: centred horizontally, on top of the band, clamped into the screen.
Rect searchFlyoutFrame(const Rect& screen, double reserved, Size size);

// Calendar and quick settings: the bottom-right corner above the band with 12-point margins, shrunk
// to fit.
Rect cornerFlyoutFrame(const Rect& screen, double reserved, Size size);

// Notifications: the full height above the band at the right edge, without margin.
Rect notificationsFlyoutFrame(const Rect& screen, double reserved, Size size);

// Language and tray: the requested anchor frame with x kept on the screen; without one, at the right
// edge 12 points in, on top of the band. Then y is clamped into the screen.
Rect anchoredPopupFrame(const Rect& screen, double reserved, Size size, const std::optional<Rect>& anchor);

// The taskbar's app-window and overflow popups: the requested anchor frame with x kept on the
// screen; without one, centred on the pointer's x on top of the band. Then y is clamped.
Rect taskbarPopupFrame(const Rect& screen, double reserved, Size size, const std::optional<Rect>& anchor,
                       double mouseX);

// Security dialog and settings: centred on the screen, clamped into it.
Rect centeredFlyoutFrame(const Rect& screen, Size size);

// A popup next to an anchor inside bounds, 8 points from their edges: on top of the anchor when it
// fits, else below it; left edges aligned. For the tray's menu.
Rect popupFrameNearAnchor(const Rect& anchor, Size size, const Rect& bounds);

// As popupFrameNearAnchor, but centred on the anchor. For the taskbar's context menu.
Rect contextMenuFrameNearAnchor(const Rect& anchor, Size size, const Rect& bounds);

}  // namespace qvt
