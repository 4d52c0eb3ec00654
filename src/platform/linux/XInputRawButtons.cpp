/*
 * Turns XInput 2 raw events on the root window into callbacks. The constructor finds the
 * extension, selects the events and installs a GDK filter; `active_` is set only when all of that
 * succeeded, and both the destructor and `setReportsMotion` do nothing without it. The filter runs
 * for the events GDK receives, picks out its own by `opcode_`, and lets all of them continue to
 * GDK.
 */
#include "platform/linux/XInputRawButtons.h"

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace qvt::host {

namespace {

EventType typeOfButton(int button) {
    switch (button) {
        case 1: return EventType::leftMouseDown;
        case 3: return EventType::rightMouseDown;
        default: return EventType::otherMouseDown;
    }
}

}  // namespace

XInputRawButtons::XInputRawButtons(GdkDisplay* display, OnPress onPress)
    : display_(display), onPress_(std::move(onPress)) {
    if (!display_ || !GDK_IS_X11_DISPLAY(display_)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display_);
    int event = 0, error = 0;
    // `opcode_` is assigned by the server at run time; the filter needs it to tell XInput's
    // generic events from those of other extensions.
    if (!XQueryExtension(x, "XInputExtension", &opcode_, &event, &error)) return;
    int major = 2, minor = 2;
    if (XIQueryVersion(x, &major, &minor) != Success) return;
    select(true);
    gdk_window_add_filter(nullptr, &XInputRawButtons::filter, this);
    active_ = true;
}

XInputRawButtons::~XInputRawButtons() {
    if (!active_) return;
    gdk_window_remove_filter(nullptr, &XInputRawButtons::filter, this);
    select(false);
}

// The selection is for the master devices, apart from GDK's own on the same root window.
void XInputRawButtons::select(bool on) {
    Display* x = GDK_DISPLAY_XDISPLAY(display_);
    // The mask replaces the one selected before, so turning motion on or off needs no clearing
    // first, and the empty mask of `select(false)` ends the selection.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawButtonPress);
    if (on && reportsMotion_) XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
}

void XInputRawButtons::setReportsMotion(bool reports) {
    if (!active_ || reports == reportsMotion_) return;
    reportsMotion_ = reports;
    select(true);
}

// GDK has fetched the event's data before any filter runs.
GdkFilterReturn XInputRawButtons::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* presses = static_cast<XInputRawButtons*>(self);
    auto* generic = static_cast<XEvent*>(xevent);
    if (generic->type != GenericEvent) return GDK_FILTER_CONTINUE;
    XGenericEventCookie& cookie = generic->xcookie;
    if (cookie.extension != presses->opcode_ || !cookie.data) return GDK_FILTER_CONTINUE;
    if (cookie.evtype == XI_RawMotion) {
        if (presses->reportsMotion_) presses->onPress_(EventType::mouseMoved);
        return GDK_FILTER_CONTINUE;
    }
    if (cookie.evtype != XI_RawButtonPress) return GDK_FILTER_CONTINUE;
    // For a raw event `detail` is the button number: 1 is left, 3 right, and 2, 8 or 9 end up as
    // `otherMouseDown`.
    int button = static_cast<XIRawEvent*>(cookie.data)->detail;
    // Buttons 4 to 7 are the scroll wheel's steps, not presses.
    if (button >= 4 && button <= 7) return GDK_FILTER_CONTINUE;
    presses->onPress_(typeOfButton(button));
    return GDK_FILTER_CONTINUE;
}

}  // namespace qvt::host
