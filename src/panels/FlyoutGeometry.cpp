/*
 * Computes panel rectangles on a screen whose y axis grows upward, so minY plus the reserved
 * height is the line just above the taskbar. A frame function picks an origin from an edge, a
 * centre, an anchor or the pointer, then either shrinks the size to the room left or passes the
 * position through clampToRange.
 */
#include "panels/FlyoutGeometry.h"

#include <algorithm>

namespace qvt {

namespace {

constexpr double kCornerMargin = 12;
constexpr double kMenuMargin = 8;

Rect frameNearAnchor(const Rect& anchor, Size size, const Rect& bounds, double x) {
    // The margin counts in the fit test: with bounds ending at 900, an anchor ending at 860 and a
    // menu 40 high, 860 + 40 + 8 = 908 does not fit, so the menu hangs below.
    double y = anchor.maxY() + size.height + kMenuMargin <= bounds.maxY() ? anchor.maxY()
                                                                          : anchor.minY() - size.height;
    x = clampToRange(x, bounds.minX() + kMenuMargin, bounds.maxX() - size.width - kMenuMargin);
    y = clampToRange(y, bounds.minY() + kMenuMargin, bounds.maxY() - size.height - kMenuMargin);
    return {{x, y}, size};
}

}  // namespace

double clampToRange(double value, double low, double high) {
    // std::clamp is undefined when low exceeds high, as for a panel wider than its screen. With
    // low 0 and high 600 - 800 = -200 this gives -200.
    return std::min(std::max(value, low), high);
}

Rect clampedIntoScreen(const Rect& screen, Point origin, Size size) {
    double x = clampToRange(origin.x, screen.minX(), screen.maxX() - size.width);
    double y = clampToRange(origin.y, screen.minY(), screen.maxY() - size.height);
    return {{x, y}, size};
}

Rect startFlyoutFrame(const Rect& screen, double reserved, Size size) {
    double height = std::min(size.height, std::max(screen.height() - reserved, 0.0));
    return {{screen.minX(), screen.minY() + reserved}, {size.width, height}};
}

Rect searchFlyoutFrame(const Rect& screen, double reserved, Size size) {
    return clampedIntoScreen(screen, {screen.midX() - size.width / 2, screen.minY() + reserved}, size);
}

Rect cornerFlyoutFrame(const Rect& screen, double reserved, Size size) {
    // On a 1440 by 900 screen at (0, 0) with 48 reserved, a 750 by 450 panel lands at x 1440 - 750
    // - 12 = 678, y 48 + 12 = 60.
    double width = std::min(std::max(screen.width() - 2 * kCornerMargin, 0.0), size.width);
    double height = std::min(std::max(screen.height() - reserved - kCornerMargin, 0.0), size.height);
    return {{screen.maxX() - width - kCornerMargin, screen.minY() + reserved + kCornerMargin},
            {width, height}};
}

Rect notificationsFlyoutFrame(const Rect& screen, double reserved, Size size) {
    double width = std::min(screen.width(), size.width);
    // size.height has no effect here.
    double height = std::max(screen.height() - reserved, 0.0);
    return {{screen.maxX() - width, screen.minY() + reserved}, {width, height}};
}

Rect anchoredPopupFrame(const Rect& screen, double reserved, Size size, const std::optional<Rect>& anchor) {
    // An anchor brings its own size; size and reserved count only without one.
    if (anchor) return clampedIntoScreen(screen, anchor->origin, anchor->size);
    double x = std::max(screen.maxX() - size.width - kCornerMargin, screen.minX());
    return clampedIntoScreen(screen, {x, screen.minY() + reserved}, size);
}

Rect taskbarPopupFrame(const Rect& screen, double reserved, Size size, const std::optional<Rect>& anchor,
                       double mouseX) {
    if (anchor) return clampedIntoScreen(screen, anchor->origin, anchor->size);
    return clampedIntoScreen(screen, {mouseX - size.width / 2, screen.minY() + reserved}, size);
}

Rect centeredFlyoutFrame(const Rect& screen, Size size) {
    return clampedIntoScreen(screen, {screen.midX() - size.width / 2, screen.midY() - size.height / 2}, size);
}

Rect popupFrameNearAnchor(const Rect& anchor, Size size, const Rect& bounds) {
    return frameNearAnchor(anchor, size, bounds, anchor.minX());
}

Rect contextMenuFrameNearAnchor(const Rect& anchor, Size size, const Rect& bounds) {
    return frameNearAnchor(anchor, size, bounds, anchor.midX() - size.width / 2);
}

}  // namespace qvt
