// Geometry: points, sizes and rectangles in points, as the window system measures them.
//
//   Rect frame{{0, 0}, {1200, 48}};
//   if (frame.contains(point)) ...
//
// Screen coordinates have their origin at the bottom left of the main display, as on the Mac; web
// view coordinates have theirs at the top left. A plain value; no thread affinity.
#pragma once

#include <algorithm>

namespace qvt {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    Point center() const { return {midX(), midY()}; }

    // The area this rectangle shares with another; 0 when they do not overlap.
    double overlapArea(const Rect& other) const {
        double w = std::min(maxX(), other.maxX()) - std::max(minX(), other.minX());
        double h = std::min(maxY(), other.maxY()) - std::max(minY(), other.minY());
        return (w > 0 && h > 0) ? w * h : 0;
    }

    // True when the point lies inside; the maximum edges are outside, as with NSPointInRect.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    bool operator==(const Rect&) const = default;
};

}  // namespace qvt
