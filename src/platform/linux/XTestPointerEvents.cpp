/*
 * Reads the pointer and posts middle clicks over an X connection that the object owns from `open`
 * until its destructor closes it. Both calls hold the mutex for their whole exchange with the
 * server, so a click's query, move, press and release are not interleaved with another thread's
 * call.
 */
#include "platform/linux/XTestPointerEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>

namespace qvt::host {

Result<std::unique_ptr<XTestPointerEvents>> XTestPointerEvents::open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return makeError("no_display", "The X display cannot be opened");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return makeError("no_xtest", "The X server has no XTEST extension");
    }
    return std::unique_ptr<XTestPointerEvents>(new XTestPointerEvents(display));
}

XTestPointerEvents::~XTestPointerEvents() {
    XCloseDisplay(display_);
}

std::optional<Point> XTestPointerEvents::location() {
    std::lock_guard lock(mutex_);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // False means that the pointer is on another screen than the default one, so there are no
    // coordinates to give.
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX, &winY,
                       &mask))
        return std::nullopt;
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

bool XTestPointerEvents::postMiddleClick(Point location) {
    std::lock_guard lock(mutex_);
    Window root = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &winX, &winY, &mask);
    int targetX = static_cast<int>(std::lround(location.x));
    int targetY = static_cast<int>(std::lround(location.y));
    // Moves only when the rounded target differs: (10.4, 20.6) becomes (10, 21). Screen -1 stands
    // for the one the pointer is on.
    if (targetX != x || targetY != y) XTestFakeMotionEvent(display_, -1, targetX, targetY, CurrentTime);
    // The release is queued only if the press was. The result tells that the requests were queued,
    // not that a window received them.
    bool posted = XTestFakeButtonEvent(display_, 2, True, CurrentTime) &&
                  XTestFakeButtonEvent(display_, 2, False, CurrentTime);
    XFlush(display_);
    return posted;
}

}  // namespace qvt::host
