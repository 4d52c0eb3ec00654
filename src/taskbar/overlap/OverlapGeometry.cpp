/*
 * Decides whether a window frame intrudes on a taskbar band and computes the frame that would not.
 * screenConstraint turns a display into a band, overlappingConstraint filters frames against the
 * bands, and shortenedHeight and movedOrigin give the two possible corrections. Nothing here keeps
 * state or touches a window.
 */
#include "taskbar/overlap/OverlapGeometry.h"

#include <cmath>

namespace qvt {

std::optional<ScreenConstraint> screenConstraint(const Rect& displayBounds, double screenFrameHeight,
                                                 double taskbarHeight) {
    // Written as !(x > 0) so that NaN is turned away along with zero and negative values.
    if (!(taskbarHeight > 0) || !(displayBounds.height() > 0) || !(screenFrameHeight > 0))
        return std::nullopt;
    // For bounds 2160 high whose screen frame is 1080 high, a taskbar of 48 takes 96 units, so
    // with maxY at 2160 the band starts at 2064.
    double taskbarTopY = displayBounds.maxY() - taskbarHeight * (displayBounds.height() / screenFrameHeight);
    double band = displayBounds.maxY() - taskbarTopY;
    if (!(band > 0) || band > overlap::kLargestBandShare * displayBounds.height()) return std::nullopt;
    return ScreenConstraint{displayBounds, taskbarTopY};
}

bool rectsNearlyEqual(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

bool isFullscreenFrame(const Rect& frame, const std::vector<ScreenConstraint>& constraints) {
    for (const ScreenConstraint& constraint : constraints) {
        if (rectsNearlyEqual(frame, constraint.bounds, overlap::kFullscreenTolerance)) return true;
    }
    return false;
}

std::optional<ScreenConstraint> constraintForWindow(const Rect& frame,
                                                    const std::vector<ScreenConstraint>& constraints) {
    // One unit above the bottom edge, so a frame ending at 1080, exactly where its display ends,
    // is tested at 1079 and not on the border.
    Point bottomMiddle{frame.midX(), frame.maxY() - 1};
    for (const ScreenConstraint& constraint : constraints) {
        if (constraint.bounds.contains(bottomMiddle)) return constraint;
    }
    const ScreenConstraint* best = nullptr;
    double bestArea = 0;
    for (const ScreenConstraint& constraint : constraints) {
        double area = frame.overlapArea(constraint.bounds);
        if (area > bestArea) {
            bestArea = area;
            best = &constraint;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<ScreenConstraint> overlappingConstraint(const Rect& frame,
                                                      const std::vector<ScreenConstraint>& constraints) {
    if (frame.width() < overlap::kMinimumWindowSide || frame.height() < overlap::kMinimumWindowSide) {
        return std::nullopt;
    }
    // A full-screen window covers the band by nature and would otherwise pass the test below.
    if (isFullscreenFrame(frame, constraints)) return std::nullopt;
    std::optional<ScreenConstraint> constraint = constraintForWindow(frame, constraints);
    if (!constraint || !reachesIntoBand(frame, *constraint)) return std::nullopt;
    return constraint;
}

std::optional<double> shortenedHeight(const Rect& frame, const ScreenConstraint& constraint) {
    // With the band at 1032, a top at 200 leaves 832, while a top at 1000 leaves 32, under the
    // minimum of 40. A top inside the band gives a negative height and is refused as well.
    double height = constraint.taskbarTopY - frame.minY();
    if (height < overlap::kMinimumWindowSide) return std::nullopt;
    return height;
}

Point movedOrigin(const Rect& frame, const ScreenConstraint& constraint) {
    // With the band at 1032, a height of 600 gives y 432. A height of 1100 gives -68, which is
    // raised to 0 on a display that starts at 0.
    double y = constraint.taskbarTopY - frame.height();
    // A window taller than the room above the band keeps its title bar on the display.
    if (y < constraint.bounds.minY()) y = constraint.bounds.minY();
    return {frame.minX(), y};
}

}  // namespace qvt
