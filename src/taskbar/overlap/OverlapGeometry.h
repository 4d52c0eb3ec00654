// OverlapGeometry: the geometry the overlap guard decides by: where each display's taskbar band
// begins, which display a window belongs to, and how a window that reaches into the band is fitted
// above it.
//
//   auto constraint = screenConstraint(displayBounds, screen.frame.height(), 48);
//   if (auto c = constraintForWindow(frame, constraints); c && reachesIntoBand(frame, *c)) ...
//
// Coordinates are the window server's: origin at the top left of the main display, y growing
// downwards. Plain functions; no thread affinity.
#pragma once

#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace qvt {

struct ScreenConstraint {
    Rect bounds;         // the display, in global window-server coordinates
    double taskbarTopY;  // the top edge of the taskbar band on that display

    bool operator==(const ScreenConstraint&) const = default;
};

namespace overlap {

// Windows smaller than this in either direction are never touched, and shortening never leaves a
// window lower than this.
inline constexpr double kMinimumWindowSide = 40;
// A window may reach this far into the band before it counts as overlapping.
inline constexpr double kBandTolerance = 1;
inline constexpr double kFullscreenTolerance = 2;
inline constexpr double kSameFrameTolerance = 0.5;
// A band taller than this share of its display is taken for bad display data.
inline constexpr double kLargestBandShare = 0.55;

}  // namespace overlap

// The band of a display whose taskbar is `taskbarHeight` points high in the screen's own points
// (the screen frame's height), scaled to the window server's bounds; nothing when the height, the
// bounds or the band make no sense (no band, or more than 0.55 of the display).
std::optional<ScreenConstraint> screenConstraint(const Rect& displayBounds, double screenFrameHeight,
                                                 double taskbarHeight);

// Equal within `tolerance` points in each of x, y, width and height.
bool rectsNearlyEqual(const Rect& a, const Rect& b, double tolerance);

// A frame that covers a whole display (within 2 points) is a full-screen window.
bool isFullscreenFrame(const Rect& frame, const std::vector<ScreenConstraint>& constraints);

// The display whose bounds hold the middle of the frame's bottom edge; else the one the frame
// overlaps most (the first of equals); nothing when it overlaps none.
std::optional<ScreenConstraint> constraintForWindow(const Rect& frame,
                                                    const std::vector<ScreenConstraint>& constraints);

// The frame reaches more than one point into the band.
inline bool reachesIntoBand(const Rect& frame, const ScreenConstraint& constraint) {
    return frame.maxY() > constraint.taskbarTopY + overlap::kBandTolerance;
}

// A frame the guard acts on: large enough, not full screen, on a display with a band it reaches
// into. Answers that display's constraint.
std::optional<ScreenConstraint> overlappingConstraint(const Rect& frame,
                                                      const std::vector<ScreenConstraint>& constraints);

// The height the window would be shortened to so that its bottom meets the band, when that leaves
// it at least 40 points high; nothing when it must move instead.
std::optional<double> shortenedHeight(const Rect& frame, const ScreenConstraint& constraint);

// Where the window goes when it moves up instead: its bottom on the band's top edge, but never its
// top above the display's top.
Point movedOrigin(const Rect& frame, const ScreenConstraint& constraint);

}  // namespace qvt
