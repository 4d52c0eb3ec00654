// A middle click posted through XTest arrives at a real X window under the pointer as button 2.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "platform/linux/XTestPointerEvents.h"

// Last: Xlib defines names (None, Bool) that other headers use.
#include <X11/Xlib.h>

namespace qvt {
namespace {

// Maps a window at a known place, posts a middle click inside it, and reads the press and release
// back over the window's own X connection. The window must be on the screen before the click is
// posted.
TEST(XTestPointerEventsGui, AMiddleClickArrivesAtTheWindowUnderThePointer) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 200, 150, 0, 0, 0);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the window, so (150, 170) stays 50 right and
    // 70 down from its corner.
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask | ExposureMask);
    XMapRaised(display, window);
    // Waits until the server has handled the mapping.
    XSync(display, False);

    auto pointer = host::XTestPointerEvents::open();
    ASSERT_TRUE(pointer) << pointer.error().message;
    ASSERT_TRUE((*pointer)->postMiddleClick(Point{150, 170}));
    auto location = (*pointer)->location();
    ASSERT_TRUE(location);
    EXPECT_EQ(*location, (Point{150, 170}));

    bool pressed = false;
    bool released = false;
    int pressX = -1;
    int pressY = -1;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(pressed && released) && std::chrono::steady_clock::now() < giveUp) {
        // XNextEvent would block on an empty queue, so the loop polls for at most 100 ms and then
        // checks the deadline again.
        if (!XPending(display)) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.button == Button2) {
            pressed = true;
            pressX = event.xbutton.x_root;
            pressY = event.xbutton.y_root;
        }
        if (event.type == ButtonRelease && event.xbutton.button == Button2) released = true;
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_EQ(pressX, 150);
    EXPECT_EQ(pressY, 170);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace qvt
