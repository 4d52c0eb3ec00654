/*
 * Flips and shifts between the two coordinate systems. Conversions read the main monitor's
 * geometry afresh through flipBase, so a result holds only for the layout of that moment.
 */
#include "platform/linux/GdkCoordinates.h"

#include <cmath>

namespace qvt::host {

GdkMonitor* GdkCoordinates::mainMonitor(GdkDisplay* display) {
    if (!display) return nullptr;
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    if (gdk_display_get_n_monitors(display) > 0) return gdk_display_get_monitor(display, 0);
    return nullptr;
}

double GdkCoordinates::flipBase(GdkDisplay* display, double* originX) {
    GdkRectangle main{0, 0, 0, 0};
    // Without a monitor the rectangle stays zero: nothing is shifted and y is merely negated.
    if (GdkMonitor* monitor = mainMonitor(display)) gdk_monitor_get_geometry(monitor, &main);
    *originX = main.x;
    return double(main.y) + double(main.height);
}

Rect GdkCoordinates::toGlobal(GdkDisplay* display, const GdkRectangle& rect) {
    double originX = 0;
    double base = flipBase(display, &originX);
    // A rectangle's global origin is its bottom edge. With a 1920x1080 main monitor at x 1920, y
    // 0, a GDK rectangle at 2000, 100 of height 200 lands at 80, 1080 - 300 = 780.
    return {{rect.x - originX, base - (double(rect.y) + rect.height)},
            {double(rect.width), double(rect.height)}};
}

Point GdkCoordinates::pointToGlobal(GdkDisplay* display, double x, double y) {
    double originX = 0;
    double base = flipBase(display, &originX);
    return {x - originX, base - y};
}

GdkRectangle GdkCoordinates::toGdk(GdkDisplay* display, const Rect& rect) {
    double originX = 0;
    double base = flipBase(display, &originX);
    GdkRectangle out;
    out.x = int(std::lround(rect.minX() + originX));
    // The top edge, maxY, becomes GDK's y.
    out.y = int(std::lround(base - rect.maxY()));
    out.width = int(std::lround(rect.width()));
    out.height = int(std::lround(rect.height()));
    return out;
}

}  // namespace qvt::host
