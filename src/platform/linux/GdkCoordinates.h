// GdkCoordinates: converts between GDK's screen coordinates (origin at the top left of the X
// screen, y downwards) and the system's global coordinates (origin at the bottom left of the main
// screen, y upwards). The main screen is GDK's primary monitor, or its first when none is primary.
//
//   Rect frame = GdkCoordinates::toGlobal(display, monitorGeometry);
//   GdkRectangle placed = GdkCoordinates::toGdk(display, panelFrame);
//
// Thread affinity: the GTK main thread.
#pragma once

#include <gdk/gdk.h>

#include "platform/Geometry.h"

namespace qvt::host {

class GdkCoordinates {
public:
    // The main monitor, or nullptr when the display has none.
    static GdkMonitor* mainMonitor(GdkDisplay* display);

    static Rect toGlobal(GdkDisplay* display, const GdkRectangle& rect);
    static Point pointToGlobal(GdkDisplay* display, double x, double y);
    // Rounded to whole pixels, as X windows are placed.
    static GdkRectangle toGdk(GdkDisplay* display, const Rect& rect);

private:
    // The main monitor's top edge in GDK coordinates plus its height: global y = base - GDK y.
    static double flipBase(GdkDisplay* display, double* originX);
};

}  // namespace qvt::host
