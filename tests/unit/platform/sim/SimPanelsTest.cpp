/*
 * Covers simulated screens, panels and views: which screen a rectangle belongs to, which panel
 * receives an event, and how animations and subviews arrive at their frames. Posted events pass
 * the local monitors before they reach a panel, or go to the global monitors when they belong to
 * another application. Screen changes and loss of key status are reported through the main queue,
 * so a test must run the runtime before it looks. Animations progress only as virtual time is
 * advanced.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimPanel.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimView.h"
#include "support/PrintGeometry.h"

namespace qvt::sim {
namespace {

std::shared_ptr<Panel> makeShownPanel(SimMac& mac, Rect frame, bool canBecomeKey = true, int level = 0,
                                      std::uint64_t style = StyleMask::borderless) {
    auto panel =
        mac.panels.makePanel({.contentRect = frame, .styleMask = style, .canBecomeKey = canBecomeKey});
    EXPECT_TRUE(panel.ok());
    // This is a copy, so the new level counts only once it is written back. That happens before
    // the panel is ordered front, so it never appears at the default level.
    auto properties = (*panel)->properties();
    properties.level = level;
    (*panel)->setProperties(properties);
    (*panel)->orderFrontRegardless();
    return *panel;
}

TEST(SimScreens, DisplayNumberIsReadFromTheDeviceDescription) {
    struct Case {
        const char* name;
        PlistValue description;
        std::optional<std::uint32_t> expected;
    };
    // The number must fit 32 unsigned bits: 4294967295 is the last one accepted, and 4294967296
    // must give nothing instead of wrapping to 0. A real with a whole value is accepted, but text
    // is not converted.
    const Case cases[] = {
        {"integer", PlistValue::dictionary({{"NSScreenNumber", 7}}), 7u},
        {"real", PlistValue::dictionary({{"NSScreenNumber", 9.0}}), 9u},
        {"largest", PlistValue::dictionary({{"NSScreenNumber", std::int64_t{4294967295}}}), 4294967295u},
        {"missing", PlistValue::dictionary(), std::nullopt},
        {"string", PlistValue::dictionary({{"NSScreenNumber", "7"}}), std::nullopt},
        {"negative", PlistValue::dictionary({{"NSScreenNumber", -1}}), std::nullopt},
        {"too large", PlistValue::dictionary({{"NSScreenNumber", std::int64_t{4294967296}}}), std::nullopt},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.deviceDescription = c.description;
        EXPECT_EQ(screen.displayNumber(), c.expected) << c.name;
    }
}

TEST(SimScreens, ScreenOverlappingMostTakesTheLargestSharedAreaAndTheFirstOfEquals) {
    const std::vector<Screen> screens = {SimScreens::make(1, {{0, 0}, {1000, 800}}),
                                         SimScreens::make(2, {{1000, 0}, {1000, 800}})};
    struct Case {
        const char* name;
        Rect rect;
        std::optional<std::uint32_t> expected;
    };
    // The screens meet at x = 1000. A rectangle from 980 to 1080 has 20 points on the first and 80
    // on the second, so the second wins; from 900 to 1100 it is 100 each, and the first listed
    // wins. Touching an edge shares no area and counts as no overlap.
    const Case cases[] = {
        {"inside the second", {{1200, 100}, {100, 100}}, 2u},
        {"mostly on the second", {{980, 0}, {100, 48}}, 2u},
        {"mostly on the first", {{900, 0}, {150, 48}}, 1u},
        {"equal shares: the first listed", {{900, 0}, {200, 48}}, 1u},
        {"touching an edge only", {{2000, 0}, {100, 48}}, std::nullopt},
        {"outside every screen", {{-500, -500}, {100, 100}}, std::nullopt},
        {"empty rectangle", {{10, 10}, {0, 0}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto screen = screenOverlappingMost(screens, c.rect);
        // Two optionals collapse here: no screen found and a screen without a number both compare
        // as nullopt.
        EXPECT_EQ(screen ? screen->displayNumber() : std::nullopt, c.expected) << c.name;
    }
    EXPECT_FALSE(screenOverlappingMost({}, {{0, 0}, {100, 100}}).has_value());
}

TEST(SimScreens, ChangesReachObserversOnTheMainQueueUntilRemoved) {
    SimMac mac;
    int calls = 0;
    auto token = mac.screens.addScreenParametersObserver([&] { ++calls; });
    mac.screens.addScreen(SimScreens::make(2, {{1440, 0}, {1920, 1080}}));
    EXPECT_EQ(calls, 0);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(mac.screens.screens().size(), 2u);
    // Adding a screen does not change which one is main; the new one goes behind it in the list.
    EXPECT_EQ(mac.screens.mainScreen()->displayNumber(), 1u);
    EXPECT_NE(mac.screens.screens()[0].identity, mac.screens.screens()[1].identity);

    // The change is queued while the observer is still registered, but the observer is gone before
    // the queue runs. It must not be called then, so the count stays at 1.
    mac.screens.removeScreen(2);
    mac.screens.removeObserver(token);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 1);
    // Having no screens at all is a valid state, and callers of mainScreen must expect an empty
    // result.
    mac.screens.setScreens({});
    EXPECT_FALSE(mac.screens.mainScreen().has_value());
}

TEST(SimPanels, PanelIsOnTheScreenItOverlapsMost) {
    SimMac mac;
    mac.screens.setScreens(
        {SimScreens::make(1, {{0, 0}, {1440, 900}}, 2), SimScreens::make(2, {{1440, 0}, {1920, 1080}}, 1)});
    auto panel = *mac.panels.makePanel({.contentRect = {{1000, 0}, {1000, 48}}});
    EXPECT_EQ(panel->screen()->displayNumber(), 2u);  // 560 points on the second screen, 440 on the first
    EXPECT_EQ(panel->backingScaleFactor(), 1);
    // Now 340 points lie on the first screen and 260 on the second, so the panel changes screens
    // although it still spans both.
    panel->setFrame({{1100, 0}, {600, 48}}, true);
    EXPECT_EQ(panel->screen()->displayNumber(), 1u);
    panel->setFrame({{-5000, -5000}, {100, 100}}, true);
    EXPECT_FALSE(panel->screen().has_value());
    EXPECT_EQ(panel->backingScaleFactor(), 2);  // the main screen's when it is on none
}

TEST(SimPanels, OnlyKeyCapablePanelsBecomeKeyAndResigningIsReported) {
    SimMac mac;
    auto keyable = *mac.panels.makePanel({.contentRect = {{0, 0}, {100, 100}}, .canBecomeKey = true});
    auto other = *mac.panels.makePanel({.contentRect = {{0, 0}, {100, 100}}, .canBecomeKey = false});
    int resigned = 0;
    mac.panels.addResignKeyObserver(keyable, [&] { ++resigned; });

    // The request is honoured in part: the panel comes to the front but does not become key.
    other->makeKeyAndOrderFront();
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(other->isKeyWindow());
    keyable->makeKeyAndOrderFront();
    EXPECT_TRUE(keyable->isKeyWindow());
    EXPECT_EQ(mac.panels.keyWindow(), keyable);

    // Key status is lost at once and passes to nobody, since the panel still visible cannot become
    // key.
    keyable->orderOut();
    EXPECT_FALSE(keyable->isKeyWindow());
    EXPECT_EQ(mac.panels.keyWindow(), nullptr);
    EXPECT_EQ(resigned, 0);  // the notification arrives through the main queue
    mac.runtime.runUntilIdle();
    EXPECT_EQ(resigned, 1);
}

TEST(SimPanels, MouseEventsReachOurFrontPanelOrTheGlobalMonitors) {
    SimMac mac;
    // The two panels overlap between 100 and 200 on both axes. The higher one neither becomes key
    // nor activates the application, so the effects of a click tell which panel took it.
    auto low = makeShownPanel(mac, {{0, 0}, {400, 400}}, true, 3);
    auto high = makeShownPanel(mac, {{100, 100}, {100, 100}}, false, 27, StyleMask::nonactivatingPanel);
    low->orderFrontRegardless();  // ordered later but on a lower level: still below
    std::vector<std::string> seen;
    // Records the position within the window: screen x 150 is 150 in the low panel, whose origin
    // is 0, and 50 in the high one, which starts at 100.
    low->setEventObserver(
        [&](const Event& e) { seen.push_back("low@" + std::to_string(int(e.locationInWindow.x))); });
    high->setEventObserver(
        [&](const Event& e) { seen.push_back("high@" + std::to_string(int(e.locationInWindow.x))); });
    // Returning the event lets it travel on to the panel; the local monitor therefore appears
    // before each panel in the list below.
    mac.panels.addLocalMonitor(eventMask(EventType::leftMouseDown),
                               [&](const Event& e) -> std::optional<Event> {
                                   seen.push_back("local");
                                   return e;
                               });
    mac.panels.addGlobalMonitor(eventMask(EventType::leftMouseDown),
                                [&](const Event&) { seen.push_back("global"); });

    mac.panels.postMouseEvent(EventType::leftMouseDown, {150, 150});
    mac.panels.postMouseEvent(EventType::leftMouseDown, {50, 50});
    EXPECT_TRUE(mac.panels.isActive());  // a click into an activating panel activates the application
    EXPECT_TRUE(low->isKeyWindow());
    // The high panel stays in front but no longer takes clicks, so the next one at the same point
    // falls through to the low panel.
    high->setIgnoresMouseEvents(true);
    mac.panels.postMouseEvent(EventType::leftMouseDown, {150, 150});
    // No panel of ours lies here, so the local monitor is passed over and only the global one
    // hears the click.
    mac.panels.postMouseEvent(EventType::leftMouseDown, {900, 900});
    EXPECT_EQ(seen, (std::vector<std::string>{"local", "high@50", "local", "low@50", "local", "low@150",
                                              "global"}));
    EXPECT_FALSE(mac.panels.isActive());  // the click went to another application
    EXPECT_FALSE(low->isKeyWindow());
    EXPECT_EQ(mac.panels.mouseLocation(), (Point{900, 900}));
}

TEST(SimPanels, LocalMonitorCanSwallowAnEvent) {
    SimMac mac;
    auto panel = makeShownPanel(mac, {{0, 0}, {100, 100}});
    int handled = 0;
    panel->setEventObserver([&](const Event&) { ++handled; });
    // An empty return ends the delivery, so the panel's observer never sees the event.
    auto token = mac.panels.addLocalMonitor(
        eventMask(EventType::mouseMoved), [](const Event&) -> std::optional<Event> { return std::nullopt; });
    mac.panels.postMouseEvent(EventType::mouseMoved, {10, 10});
    EXPECT_EQ(handled, 0);
    // The same event posted again now arrives, which shows that the monitor alone had held it
    // back.
    mac.panels.removeMonitor(token);
    mac.panels.postMouseEvent(EventType::mouseMoved, {10, 10});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(mac.panels.localMonitorCount(), 0u);
}

TEST(SimPanels, KeyEventsGoToTheKeyWindowOnlyWhileActive) {
    SimMac mac;
    auto panel = makeShownPanel(mac, {{0, 0}, {100, 100}});
    panel->makeKeyAndOrderFront();
    int local = 0, global = 0;
    mac.panels.addLocalMonitor(eventMask(EventType::keyDown), [&](const Event& e) -> std::optional<Event> {
        ++local;
        return e;
    });
    mac.panels.addGlobalMonitor(eventMask(EventType::keyDown), [&](const Event&) { ++global; });
    // The application is not active yet, so although the panel was asked to become key, this press
    // belongs to someone else and goes to the global monitor.
    mac.panels.postKeyEvent(EventType::keyDown, 53);
    // After activation the panel is made key again, and the second press goes through the local
    // monitor instead.
    mac.panels.activateIgnoringOtherApps(true);
    panel->makeKeyAndOrderFront();
    mac.panels.postKeyEvent(EventType::keyDown, 53);
    EXPECT_EQ(global, 1);
    EXPECT_EQ(local, 1);
}

TEST(SimPanels, AnimationEndsWithItsValuesInVirtualTime) {
    SimMac mac;
    auto panel = makeShownPanel(mac, {{0, 0}, {100, 100}});
    bool completed = false;
    // Each target names a panel with its final opacity and frame; here the panel fades from 1 to 0
    // while it moves by 10 points.
    mac.panels.animate(0.22, {0.2, 0, 0, 1}, {{panel, 0.0, Rect{{0, 10}, {100, 100}}}},
                       [&] { completed = true; });
    mac.runtime.advance(0.2);
    EXPECT_FALSE(completed);
    EXPECT_GT(panel->alphaValue(), 0) << "on its way, not at its end yet";
    EXPECT_LT(panel->alphaValue(), 1);
    // 0.2 and 0.02 together make the full 0.22 seconds. At the end the values must be exactly the
    // targets, not merely close to them.
    mac.runtime.advance(0.02);
    EXPECT_TRUE(completed);
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_EQ(panel->frame(), (Rect{{0, 10}, {100, 100}}));
    EXPECT_TRUE(mac.panels.animations().at(0).completed);
}

TEST(SimPanels, AValueSetWhileAnAnimationRunsIsTheOneThatStays) {
    SimMac mac;
    auto panel = makeShownPanel(mac, {{0, 0}, {100, 100}});
    bool completed = false;
    mac.panels.animate(0.22, {}, {{panel, 0.0, Rect{{0, 10}, {100, 100}}}}, [&] { completed = true; });
    mac.runtime.advance(0.1);
    // Setting the opacity takes just that value away from the running animation. The frame keeps
    // moving to its target, and the completion still runs at 0.22 seconds.
    panel->setAlphaValue(0.5);
    mac.runtime.advance(0.12);
    EXPECT_TRUE(completed);
    EXPECT_EQ(panel->alphaValue(), 0.5);
    EXPECT_EQ(panel->frame(), (Rect{{0, 10}, {100, 100}}));  // not set again: the animation's
}

TEST(SimViews, SizableSubviewsFollowTheirPanelAndClickThroughViewsAreSkipped) {
    SimMac mac;
    auto panel = *mac.panels.makePanel({.contentRect = {{0, 0}, {200, 50}}});
    auto container = mac.panels.makeView({{0, 0}, {200, 50}});
    auto backdrop = mac.panels.makeView({{0, 0}, {200, 50}});
    // Sizable both ways, so it fills the container whatever its size. The pinned view below has
    // only a flexible left margin and so keeps its distance from the right edge.
    backdrop->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    backdrop->setClickThrough(true);
    auto pinned = mac.panels.makeView({{180, 0}, {20, 50}});
    pinned->setAutoresizingMask(Autoresizing::minXMargin);
    container->addSubview(backdrop);
    container->addSubview(pinned);
    int moved = 0;
    // Set before the container is installed, because setContentView is what moves the whole tree
    // into the window and triggers the call.
    backdrop->setOnMovedToWindow([&] { ++moved; });
    panel->setContentView(container);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(backdrop->window(), panel);

    // The width grows by 1240, so the pinned view moves from 180 to 1420 and stays 20 wide. The
    // container itself follows the panel without a mask of its own.
    panel->setFrame({{0, 0}, {1440, 48}}, true);
    EXPECT_EQ(container->frame(), (Rect{{0, 0}, {1440, 48}}));
    EXPECT_EQ(backdrop->frame(), (Rect{{0, 0}, {1440, 48}}));
    EXPECT_EQ(pinned->frame(), (Rect{{1420, 0}, {20, 50}}));  // fixed height: its margins take the change

    // The hit test is called on the simulated type, so the panel is cast to it first.
    auto sim = std::dynamic_pointer_cast<SimPanel>(panel);
    EXPECT_EQ(sim->hitTest({10, 10}), container);  // the backdrop lets the click through
    EXPECT_EQ(sim->hitTest({1430, 10}), pinned);
    backdrop->setClickThrough(false);
    EXPECT_EQ(sim->hitTest({10, 10}), backdrop);
}

TEST(SimPanels, LoadsPngHeadersAndReportsMissingOrBadFiles) {
    SimMac mac;
    auto dir = std::filesystem::path(mac.files.root()) / "tmp" / "qvt-simpanels";
    std::filesystem::create_directories(dir);
    // Only the start of a picture, with no image data behind it: the loader gets the size from the
    // header alone.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                                 'R',  0,   0,   2,   0,    0,    0,    0,    64, 8, 6, 0,  0,   0};
    std::ofstream(dir / "ok.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(dir / "bad.png") << "not a picture at all, really";

    auto ok = mac.panels.loadImage((dir / "ok.png").string());
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok)->pixelSize(), (Size{512, 64}));
    EXPECT_EQ(mac.panels.loadImage((dir / "bad.png").string()).error().code, "undecodable");
    EXPECT_EQ(mac.panels.loadImage((dir / "none.png").string()).error().code, "not_found");
    // An image that may not be read is reported as not_found, unlike readFile, which has a
    // separate code for a refusal.
    mac.files.denyReading((dir / "ok.png").string());
    EXPECT_EQ(mac.panels.loadImage((dir / "ok.png").string()).error().code, "not_found");
}

TEST(SimPanels, PanelOutlivingTheMacIsHarmless) {
    std::shared_ptr<Panel> survivor;
    {
        SimMac mac;
        survivor = makeShownPanel(mac, {{0, 0}, {10, 10}});
    }
    // The caller's handle keeps the panel alive after its Mac is gone. Calls on it must still work
    // without reaching for the destroyed screens, so it reports being on none.
    survivor->orderOut();
    EXPECT_FALSE(survivor->isVisible());
    EXPECT_FALSE(survivor->screen().has_value());
}

}  // namespace
}  // namespace qvt::sim
