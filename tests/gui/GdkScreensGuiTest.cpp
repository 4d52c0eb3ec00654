// Screens on GDK: the list is kept between calls, so asking again sends the X server nothing, and is
// read afresh once the root window's properties (where window managers publish the work areas) change.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/linux/GdkScreens.h"
#include "support/MainLoop.h"

// Xlib last: its macros (None, Bool, Status) collide with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace qvt::host {
namespace {

using test::MainLoop;

class GdkScreensGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the GUI tests run under a virtual X server";
        display_ = gdk_display_get_default();
        x_ = gdk_x11_display_get_xdisplay(display_);
    }

    // Whether reading the screens sent the X server any request.
    bool asksTheServer(const GdkScreens& screens) {
        unsigned long before = XNextRequest(x_);
        screens.screens();
        return XNextRequest(x_) != before;
    }

    // A window manager's change of the work area, as it reaches every client: a property of the root.
    void publishWorkArea(long height) {
        Atom workArea = XInternAtom(x_, "_NET_WORKAREA", False);
        long area[4] = {0, 0, 640, height};
        XChangeProperty(x_, DefaultRootWindow(x_), workArea, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(area), 4);
        XSync(x_, False);
    }

    void TearDown() override {
        XDeleteProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_WORKAREA", False));
        XSync(x_, False);
        MainLoop::drain();
    }

    GdkDisplay* display_ = nullptr;
    Display* x_ = nullptr;
};

TEST_F(GdkScreensGui, KeepsTheListSoThatAskingAgainSendsTheServerNothing) {
    GdkScreens screens(display_);
    std::vector<Screen> first = screens.screens();
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(asksTheServer(screens));
    EXPECT_TRUE(screens.screens() == first);
    ASSERT_TRUE(screens.mainScreen().has_value());
    EXPECT_EQ(screens.mainScreen()->identity, first.front().identity);
}

TEST_F(GdkScreensGui, ReadsTheScreensAgainAfterTheRootWindowsPropertiesChange) {
    GdkScreens screens(display_);
    screens.screens();
    publishWorkArea(400);
    EXPECT_TRUE(MainLoop::runUntil([&] { return asksTheServer(screens); }))
        << "a changed work area is never read";
    EXPECT_FALSE(asksTheServer(screens)) << "read once per change";
}

TEST_F(GdkScreensGui, RootChangesAfterTheScreensAreGoneReachNothing) {
    auto screens = std::make_unique<GdkScreens>(display_);
    screens->screens();
    screens.reset();
    publishWorkArea(300);
    MainLoop::drain();
    GdkScreens fresh(display_);
    EXPECT_FALSE(fresh.screens().empty());
}

}  // namespace
}  // namespace qvt::host
