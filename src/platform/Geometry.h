// Geometry: points, sizes and rectangles in points, as the window system measures them.
//
//   Rect frame{{0, 0}, {1200, 48}};
//   if (frame.contains(point)) ...
//
// Screen coordinates have their origin at the bottom left of the main display, as on the Mac; web
// view coordinates have theirs at the top left. A plain value; no thread affinity.
#pragma once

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
    double width() const { return size.width; }
    double height() const { return size.height; }

    // True when the point lies inside; the maximum edges are outside, as with NSPointInRect.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    bool operator==(const Rect&) const = default;
};

}  // namespace qvt
