// Taskbar panels on a real X server with two monitors (tests/gui/with-xorg-dummy): GTK windows at
// the frames the coordinator computes, read back from the X server, showing the stand-in web
// application from the built bundle.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/webview/WebViewHost.h"
#include "panels/FlyoutGeometry.h"
#include "panels/TaskbarGeometry.h"
#include "panels/WindowCoordinator.h"
#include "platform/linux/GdkCoordinates.h"
#include "platform/linux/GdkScreens.h"
#include "platform/linux/GtkPanel.h"
#include "platform/linux/GtkPanels.h"
#include "platform/linux/HostWebView.h"
#include "platform/linux/HostWebViewFactory.h"
#include "platform/linux/ScreenSnapshot.h"
#include "platform/sim/SimMac.h"
#include "support/MainLoop.h"
#include "support/PrintGeometry.h"

// Xlib last: its macros (None, Bool, Status) collide with names in the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace qvt {
namespace {

using test::MainLoop;

// Where the X server has a window, in global coordinates (origin at the main monitor's bottom
// left), or nothing when the window is not mapped or no longer exists.
std::optional<Rect> serverGeometry(GdkDisplay* display, Window xid) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    // The window may already be destroyed, and GDK's default handling of an X error ends the
    // process. The trap turns the error into a return value instead.
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    Status ok = XGetWindowAttributes(x, xid, &attributes);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which need not be the root, so the
    // window's own origin is translated to root coordinates.
    if (ok) XTranslateCoordinates(x, xid, attributes.root, 0, 0, &rootX, &rootY, &child);
    // Popping the trap also collects errors from requests the server has not answered yet.
    bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    if (!ok || failed || attributes.map_state != IsViewable) return std::nullopt;
    GdkRectangle rect{rootX, rootY, attributes.width, attributes.height};
    // Y is flipped on the way. On a main monitor 1080 high, a 48 high window at X position 1032
    // lands at 1080 - 1032 - 48 = 0.
    return host::GdkCoordinates::toGlobal(display, rect);
}

// True when the screen shows anything but black inside the rectangle (global coordinates): the
// panel there has been painted.
bool showsContent(GdkDisplay* display, const Rect& frame) {
    GdkRectangle area = host::GdkCoordinates::toGdk(display, frame);
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    // Reads the root window, and so what is really on screen at that place, rather than what the
    // panel believes it has drawn.
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
    if (!pixels) return false;
    bool painted = false;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    // Rows may be padded, so the next row is found by the stride and not by width times channels.
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int y = 0; y < area.height && !painted; ++y) {
        for (int x = 0; x < area.width && !painted; ++x) {
            const guchar* p = data + y * stride + x * channels;
            // Near-black still counts as black: a pixel of 16, 16, 16 is not painted, one of 17,
            // 0, 0 is. One such pixel ends both loops.
            painted = p[0] > 16 || p[1] > 16 || p[2] > 16;
        }
    }
    g_object_unref(pixels);
    return painted;
}

Window xidOf(const Panel& panel) {
    auto& gtkPanel = dynamic_cast<const host::GtkPanel&>(panel);
    GdkWindow* window = gtk_widget_get_window(gtkPanel.widget());
    // A panel without a GDK window yields 0, which names no X window, so serverGeometry reports
    // nothing for it.
    return window ? gdk_x11_window_get_xid(window) : 0;
}

// GTK panels, screens and web views are real, while the clock, preferences, bundles and log come
// from the simulated Mac. Time-driven work therefore needs the test to run the simulated runtime
// as well as the main loop.
class TaskbarPanelsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto factory = host::HostWebViewFactory::create({.placesViewsInOwnWindows = false});
        ASSERT_TRUE(factory.ok()) << factory.error().message;
        factory_ = std::move(*factory);
        display_ = gdk_display_get_default();
        int monitors = gdk_display_get_n_monitors(display_);
        if (monitors < 2) {
            // With this variable set, a missing second monitor is a failure, so a run meant to
            // have two cannot pass by skipping. TearDown also runs after a skip, when the members
            // are still null.
            if (std::getenv("QVT_EXPECT_MONITORS"))
                FAIL() << "the X server has " << monitors << " monitor(s)";
            GTEST_SKIP() << "needs an X server with two monitors (tests/gui/with-xorg-dummy)";
        }

        // Points the simulated main bundle at the built one before the web view host and the
        // coordinator are created, so both work from the same resource directory.
        BundleInfo bundle = mac_.bundles.mainBundle();
        bundle.path = QVT_BUNDLE_DIR;
        bundle.resourcePath = std::string(QVT_BUNDLE_DIR) + "/Contents/Resources";
        mac_.bundles.setMainBundle(bundle);

        screens_ = std::make_unique<host::GdkScreens>(display_);
        panels_ =
            std::make_unique<host::GtkPanels>(*screens_, mac_.runtime, [](const WebView& view) -> GtkWidget* {
                // The panels know views by their interface; this finds the GTK widget behind one,
                // and gives null for a view of another kind.
                auto* hosted = dynamic_cast<const host::HostWebView*>(&view);
                return hosted ? GTK_WIDGET(hosted->webKitView()) : nullptr;
            });
        bridge_ = std::make_shared<WebUIBridge>(
            [](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
                // Requests from the page are answered with a bare success, so it does not wait for
                // a reply.
                return BridgeResponse::success(request.id);
            },
            mac_.log);
        webViewHost_ = WebViewHost::create(*factory_, mac_.runtime, mac_.log, mac_.bundles, mac_.bundleFiles, registry_);
        coordinator_ = WindowCoordinator::create({
            .bridge = bridge_,
            .webViewHost = webViewHost_,
            .settingsStore = settings_,
            .runtime = mac_.runtime,
            .log = mac_.log,
            .screens = *screens_,
            .panels = *panels_,
            .resourcePath = bundle.resourcePath,
            .onWebViewReady =
                [this](WindowCase kind, const std::shared_ptr<WebView>&) {
                    // Flyout pages report here too. Counting just the taskbars makes 2 mean that
                    // both displays' pages are ready.
                    if (kind == WindowCase::taskbar) ++taskbarsLoaded_;
                },
            .registry = registry_,
        });
    }

    void TearDown() override {
        // Released from the user down to the used: the coordinator was given the bridge, the web
        // view host, the panels and the screens, and its callback captures this fixture. The drain
        // then handles the windows' pending destruction before the next test.
        coordinator_.reset();
        webViewHost_.reset();
        bridge_.reset();
        panels_.reset();
        screens_.reset();
        MainLoop::drain();
        // Still set when a test stopped between switching the monitor off and on. Without this,
        // the tests that follow would run with one monitor.
        if (restoreSecondMonitor_) {
            ASSERT_EQ(std::system("xrandr --output DUMMY1 --mode 1280x1024_60 --pos 1920x0"), 0);
        }
    }

    // Runs the main loop (and the simulated runtime's due work) until the condition holds.
    bool waitFor(const std::function<bool()>& condition) {
        return MainLoop::runUntil([&] {
            // Simulated work runs only when told to, so it is given a turn before each check of
            // the condition.
            mac_.runtime.runUntilIdle();
            return condition();
        });
    }

    // The frame the coordinator expects for each display, and the frame the X server shows.
    std::map<std::uint32_t, Rect> expectedFrames() const {
        std::map<std::uint32_t, Rect> frames;
        for (const auto& screen : screens_->screens()) {
            // Keyed by display number like the coordinator's taskbars, so the two maps can be
            // compared directly. A screen without a number is left out.
            if (auto number = screen.displayNumber()) frames[*number] = coordinator_->taskbar().taskbarFrame(screen);
        }
        return frames;
    }
    std::map<std::uint32_t, Rect> shownFrames() const {
        std::map<std::uint32_t, Rect> frames;
        for (const auto& [display, panel] : coordinator_->taskbarWindows()) {
            // A panel that is not mapped is left out, so equality with the expected frames also
            // proves that every taskbar is visible.
            if (auto frame = serverGeometry(display_, xidOf(panel->panel()))) frames[display] = *frame;
        }
        return frames;
    }

    // Declared first and so destroyed last, since the settings and the objects made in SetUp are
    // built on its services.
    sim::SimMac mac_;
    WindowRegistry registry_;
    SettingsStore settings_{mac_.preferences, mac_.bundles, mac_.log};
    std::unique_ptr<host::HostWebViewFactory> factory_;
    GdkDisplay* display_ = nullptr;
    std::unique_ptr<host::GdkScreens> screens_;
    std::unique_ptr<host::GtkPanels> panels_;
    std::shared_ptr<WebUIBridge> bridge_;
    std::shared_ptr<WebViewHost> webViewHost_;
    std::shared_ptr<WindowCoordinator> coordinator_;
    int taskbarsLoaded_ = 0;
    bool restoreSecondMonitor_ = false;
};

TEST_F(TaskbarPanelsGuiTest, ScreensComeFromTheMonitorsInGlobalCoordinates) {
    auto screens = screens_->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{{0, 0}, {1920, 1080}}));      // the primary monitor holds the origin
    // Y counts up from the bottom of the main monitor: 1080 - 0 - 1024 = 56.
    EXPECT_EQ(screens[1].frame, (Rect{{1920, 56}, {1280, 1024}}));  // top-aligned with it on the X screen
    ASSERT_TRUE(screens[0].displayNumber() && screens[1].displayNumber());
    EXPECT_NE(*screens[0].displayNumber(), *screens[1].displayNumber());
    EXPECT_EQ(screens_->mainScreen()->identity, screens[0].identity);
}

TEST_F(TaskbarPanelsGuiTest, TwoTaskbarsStandAtTheBottomOfTheTwoMonitors) {
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbar).ok());
    ASSERT_EQ(coordinator_->taskbarWindows().size(), 2u);
    auto expected = expectedFrames();
    // The map is ordered by display number, so the first entry is expected to be the primary
    // monitor.
    EXPECT_EQ(expected.begin()->second, (Rect{{0, 0}, {1920, 48}}));
    EXPECT_EQ(std::next(expected.begin())->second, (Rect{{1920, 56}, {1280, 48}}));
    // The X server maps and places windows asynchronously, so its view is polled rather than read
    // once.
    ASSERT_TRUE(waitFor([&] { return shownFrames() == expected; }))
        << "shown frames differ from the computed ones";
    ASSERT_TRUE(waitFor([&] { return taskbarsLoaded_ == 2; })) << "the taskbar pages did not load";

    // Each panel is a dock window kept on every workspace, out of the task bar and pager.
    for (const auto& [display, panel] : coordinator_->taskbarWindows()) {
        auto& gtkPanel = dynamic_cast<host::GtkPanel&>(panel->panel());
        GtkWindow* window = GTK_WINDOW(gtkPanel.widget());
        EXPECT_EQ(gtk_window_get_type_hint(window), GDK_WINDOW_TYPE_HINT_DOCK);
        EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
        EXPECT_TRUE(gtk_window_get_skip_pager_hint(window));
        EXPECT_FALSE(gtk_window_get_decorated(window));
        EXPECT_FALSE(gtk_window_get_accept_focus(window));
    }

    for (const auto& [display, frame] : expected) {
        // Painting may follow loading by some frames, so this is polled too.
        EXPECT_TRUE(waitFor([&] { return showsContent(display_, frame); }))
            << "display " << display << " shows nothing";
    }
    auto path = std::filesystem::path(QVT_SCREENSHOT_DIR) / "taskbar-two-monitors.png";
    auto written = host::ScreenSnapshot::writePNG(path.string());
    ASSERT_TRUE(written.ok()) << written.error().message;
    GError* error = nullptr;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(shot, nullptr) << (error ? error->message : "");
    // The picture covers the whole X screen, both monitors side by side: 1920 + 1280 = 3200.
    EXPECT_EQ(gdk_pixbuf_get_width(shot), 3200);
    g_object_unref(shot);
}

TEST_F(TaskbarPanelsGuiTest, MainDisplayOnlyLeavesOnePanel) {
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbar).ok());
    // Both panels must have been seen on the server first; otherwise the later check that the
    // second is gone could pass for a window that was not yet mapped.
    ASSERT_TRUE(waitFor([&] { return shownFrames().size() == 2; }));
    // The X id is kept as a plain number because the panel object is about to be dropped from the
    // coordinator. The last map entry is the display with the higher number.
    Window second = xidOf(coordinator_->taskbarWindows().rbegin()->second->panel());

    ASSERT_TRUE(settings_.applyUpdate("taskbar.showOnAllDisplays", JSONValue(false)).ok());
    coordinator_->relayoutWindows();
    coordinator_->updateTaskbarAutoHide();
    // The coordinator drops the panel within the calls above, while the X window's disappearance
    // needs the main loop and is waited for.
    ASSERT_EQ(coordinator_->taskbarWindows().size(), 1u);
    EXPECT_TRUE(waitFor([&] { return !serverGeometry(display_, second); }))
        << "the second panel is still shown";
    auto shown = shownFrames();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.begin()->second, (Rect{{0, 0}, {1920, 48}}));
}

TEST_F(TaskbarPanelsGuiTest, MonitorsRemovedAndAddedFollowTheScreensChangedNotification) {
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbar).ok());
    ASSERT_TRUE(waitFor([&] { return shownFrames().size() == 2; }));

    // Set before the monitor goes off, so that a failed assertion from here on still has TearDown
    // bring it back.
    restoreSecondMonitor_ = true;
    ASSERT_EQ(std::system("xrandr --output DUMMY1 --off"), 0);
    // The command has returned, but the change reaches the coordinator as events through the main
    // loop.
    ASSERT_TRUE(waitFor([&] { return coordinator_->taskbarWindows().size() == 1; }))
        << "the removed monitor's panel stayed";
    ASSERT_EQ(std::system("xrandr --output DUMMY1 --mode 1280x1024_60 --pos 1920x0"), 0);
    restoreSecondMonitor_ = false;
    ASSERT_TRUE(waitFor([&] { return coordinator_->taskbarWindows().size() == 2; }));
    // Computed afresh from the screens as they are now, since the monitor that came back may carry
    // another display number.
    auto expected = expectedFrames();
    EXPECT_TRUE(waitFor([&] { return shownFrames() == expected; }));
}

TEST_F(TaskbarPanelsGuiTest, AFlyoutOpensOnTheMonitorUnderThePointerAndAClickElsewhereClosesIt) {
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbar).ok());
    ASSERT_TRUE(waitFor([&] { return shownFrames().size() == 2; }));
    // X coordinates: 2560 is 1920 + 640, the middle of the second monitor. The sync option waits
    // until the pointer has moved.
    ASSERT_EQ(std::system("xdotool mousemove --sync 2560 500"), 0);  // over the second monitor

    ASSERT_TRUE(coordinator_->open(WindowCase::calendar).ok());
    auto calendar = coordinator_->window(WindowCase::calendar);
    ASSERT_TRUE(calendar);
    // Right-aligned with a gap of 12: x is 3200 - 12 - 750 = 2438. It stands 12 above the taskbar:
    // y is 56 + 48 + 12 = 116.
    const Rect expected{{1920 + 1280 - 12 - 750, 56 + 48 + 12}, {750, 450}};
    // The panel reports its frame at once; the server's view follows and is polled below.
    EXPECT_EQ(calendar->panel().frame(), expected);
    ASSERT_TRUE(waitFor([&] { return serverGeometry(display_, xidOf(calendar->panel())) == expected; }))
        << "the X server does not show the calendar on the second monitor";

    // A press on the bare desktop of the first monitor belongs to no window of ours: only the
    // global monitor hears of it, and the calendar closes.
    ASSERT_EQ(std::system("xdotool mousemove --sync 960 300 click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return !coordinator_->window(WindowCase::calendar); }))
        << "the calendar stayed open";
    // The local pointer keeps the calendar's window object alive after the coordinator has let go
    // of it, so its panel can still be asked for an X id.
    EXPECT_TRUE(waitFor([&] { return !serverGeometry(display_, xidOf(calendar->panel())); }));
}

TEST_F(TaskbarPanelsGuiTest, TheAppWindowPopupClosesWhenThePointerLeavesForTheDesktop) {
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbar).ok());
    ASSERT_TRUE(waitFor([&] { return shownFrames().size() == 2; }));
    // X position 1060 is 20 above the bottom of the 1080 high monitor, within the 48 high taskbar.
    ASSERT_EQ(std::system("xdotool mousemove --sync 960 1060"), 0);  // over the first taskbar
    ASSERT_TRUE(coordinator_->open(WindowCase::taskbarAppWindows).ok());
    auto taskbarPage =
        WindowCoordinator::firstWebView(coordinator_->taskbarWindows().begin()->second->panel());
    // The anchor spans x from 940 to 980 and y from 4 to 44 in the first taskbar's page, so the
    // pointer at 960 starts out over it.
    ASSERT_TRUE(coordinator_->flyouts().updateAnchor(WindowCase::taskbarAppWindows, {{940, 4}, {40, 40}}, std::nullopt,
                                           taskbarPage));
    // The pointer's movement over the desktop reaches only the global monitor.
    ASSERT_EQ(std::system("xdotool mousemove --sync 960 300"), 0);
    EXPECT_TRUE(MainLoop::runUntil([&] {
        // Advances simulated time on each pass, where waitFor would run just the work already due,
        // so a close that is delayed by a timer comes due as well.
        mac_.runtime.advance(0.02);
        return !coordinator_->window(WindowCase::taskbarAppWindows);
    })) << "the popup stayed open";
}

}  // namespace
}  // namespace qvt
