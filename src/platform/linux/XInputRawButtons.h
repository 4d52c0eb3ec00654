// XInputRawButtons: pointer-button presses anywhere on the X display, including those that go to
// other applications' windows and to the bare desktop, which X11 otherwise tells only the window
// they went to; and, while asked for, pointer movement anywhere. They come as XInput 2 raw events on
// the root window, seen through GDK's event filter on the GTK main thread.
//
//   XInputRawButtons presses(display, [](EventType type) { ... });   // leftMouseDown, ...
//   presses.setReportsMotion(true);                                   // mouseMoved as well
//
// A display that is not X11 or has no XInput 2.2 reports nothing (`isActive` is false). Destroying
// the object stops the reports. Thread affinity: the GTK main thread.
#pragma once

#include <gdk/gdk.h>

#include <functional>

#include "platform/Panels.h"

namespace qvt::host {

class XInputRawButtons {
public:
    using OnPress = std::function<void(EventType type)>;

    XInputRawButtons(GdkDisplay* display, OnPress onPress);
    ~XInputRawButtons();
    XInputRawButtons(const XInputRawButtons&) = delete;
    XInputRawButtons& operator=(const XInputRawButtons&) = delete;

    bool isActive() const { return active_; }
    // Movement is many events a second; it is reported only while someone follows the pointer.
    void setReportsMotion(bool reports);

private:
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    void select(bool on);

    GdkDisplay* display_;
    OnPress onPress_;
    int opcode_ = 0;
    bool active_ = false;
    bool reportsMotion_ = false;
};

}  // namespace qvt::host
