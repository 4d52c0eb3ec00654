/*
 * Calls the panel factory directly and checks what it builds for each kind: window properties,
 * background layers, content view and first page load. makeWindow takes the kind and whether to
 * add a web view, and returns either a panel or an error. It reads the settings as it builds, so a
 * test sets the theme or the activation choice before the call. The later tests follow a page's
 * first load up to the ready callback, and then a coordinator that has no web view host.
 */
#include <gtest/gtest.h>

#include "panels/BackdropColors.h"
#include "panels/TaskbarTintView.h"
#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

using Stack = std::vector<std::string>;
// Listed in subview order, so the web view comes last and lies on top, with the tint directly
// beneath it.
const Stack kFlyoutStack = {"SearchImageBackgroundView", "TaskbarBlurBackgroundView", "TaskbarTintView",
                            "webView"};

class PanelFactoryTest : public CoordinatorTest {};

TEST_F(PanelFactoryTest, EveryKindGetsItsClassLevelAndBehaviour) {
    struct Case {
        WindowCase kind;
        bool canBecomeKey;
        std::int64_t level;
        bool hasShadow;
        // True demands that the property be off. False checks nothing, so the property is left
        // open for those kinds.
        bool becomesKeyOnlyIfNeededCleared;
    };
    // The levels set the stacking: the two taskbar popups at 28 lie above the taskbar at 27, and
    // notifications at 26 just below it. Quick settings is the only kind without a shadow.
    const Case cases[] = {
        {WindowCase::taskbar, false, 27, true, true},
        {WindowCase::taskbarAppWindows, false, 28, true, true},
        {WindowCase::taskbarOverflow, false, 28, true, true},
        {WindowCase::start, true, 3, true, false},
        {WindowCase::search, true, 3, true, false},
        {WindowCase::calendar, true, 3, true, false},
        {WindowCase::quickSettings, true, 3, false, true},
        {WindowCase::language, true, 3, true, false},
        {WindowCase::tray, true, 27, true, false},
        {WindowCase::notifications, true, 26, true, false},
        {WindowCase::securityDialog, true, 3, true, false},
        {WindowCase::settings, true, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        auto made = coordinator->factory().makeWindow(c.kind, true);
        ASSERT_TRUE(made.ok());
        const Panel& panel = (*made)->panel();
        PanelProperties p = panel.properties();
        EXPECT_EQ(panel.canBecomeKeyWindow(), c.canBecomeKey);
        EXPECT_EQ(panel.canBecomeMainWindow(), c.canBecomeKey);
        // Masking out the single bit leaves the rest of the style free to differ: a panel that can
        // become key must lack the bit, the others must have it.
        EXPECT_EQ(p.styleMask & StyleMask::nonactivatingPanel,
                  c.canBecomeKey ? 0u : StyleMask::nonactivatingPanel);
        EXPECT_EQ(p.level, c.level);
        EXPECT_EQ(p.hasShadow, c.hasShadow);
        EXPECT_EQ(p.collectionBehavior, 257u);
        EXPECT_EQ(p.appearance, Appearance::aqua);
        EXPECT_FALSE(p.opaque);
        EXPECT_EQ(p.backgroundColor, clearColor());
        EXPECT_FALSE(p.movableByWindowBackground);
        EXPECT_FALSE(p.hidesOnDeactivate);
        EXPECT_TRUE(p.acceptsMouseMovedEvents);
        EXPECT_TRUE(p.titleHidden);
        EXPECT_TRUE(p.titlebarAppearsTransparent);
        if (c.becomesKeyOnlyIfNeededCleared) {
            EXPECT_FALSE(p.becomesKeyOnlyIfNeeded);
        }
        // Only the size is compared. It comes from the registry, and placing the panel is left to
        // the code that opens it.
        EXPECT_EQ(panel.frame().size, registry.spec(c.kind).defaultSize);
        EXPECT_FALSE(panel.isVisible());  // the factory neither places nor shows
        auto view = simWebView(panel);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->loads.empty());
        // The page picks its view from the fragment of the address, which has to carry the raw
        // value of the kind.
        EXPECT_NE(view->loads.front().url.find("#/" + std::string(rawValue(c.kind))), std::string::npos);
    }
}

TEST_F(PanelFactoryTest, SettingsWindowIsAResizableOrdinaryWindow) {
    auto panel = *coordinator->factory().makeWindow(WindowCase::settings, true);
    auto p = panel->panel().properties();
    EXPECT_EQ(p.title, "Settings");
    // Compared as a whole and not bit by bit, so any further style flag on this window would fail
    // the test.
    EXPECT_EQ(p.styleMask, StyleMask::resizable);
    // Both the window and its content get the minimum size, and the default of 1120 by 740 lies
    // above it in both directions.
    EXPECT_EQ(p.minSize, (Size{1024, 640}));
    EXPECT_EQ(p.contentMinSize, (Size{1024, 640}));
    EXPECT_EQ(p.level, 0);
    EXPECT_EQ(panel->panel().frame().size, (Size{1120, 740}));
    // The web view is itself the content view here, with no background layers beneath it.
    EXPECT_EQ(panel->panel().contentView()->webView(), WindowCoordinator::firstWebView(panel->panel()));
}

TEST_F(PanelFactoryTest, TaskbarClassFollowsTheNonActivatingSetting) {
    // The setting is on by default, so the first panel refuses the keyboard. The class is chosen
    // as the panel is made, so the changed setting is tested on a new one.
    EXPECT_FALSE((*coordinator->factory().makeWindow(WindowCase::taskbar, true))->panel().canBecomeKeyWindow());
    set("taskbar.nonActivating", false);
    auto keyable = *coordinator->factory().makeWindow(WindowCase::taskbar, true);
    EXPECT_TRUE(keyable->panel().canBecomeKeyWindow());
    EXPECT_EQ(keyable->panel().properties().styleMask, StyleMask::borderless);
    // The popups never take the keyboard.
    EXPECT_FALSE(
        (*coordinator->factory().makeWindow(WindowCase::taskbarAppWindows, true))->panel().canBecomeKeyWindow());
}

TEST_F(PanelFactoryTest, TaskbarStackFollowsTheTheme) {
    struct Case {
        const char* theme;
        double cornerRadius;
        Stack stack;
        Color tint;
    };
    // The first three themes have an image layer and square corners. The two rounded docks have no
    // image layer, and each brings its own tint.
    const Case cases[] = {
        {"win11",
         0,
         {"TaskbarImageBackgroundView", "TaskbarBlurBackgroundView", "TaskbarTintView", "webView"},
         taskbarTintDefaultColor()},
        {"retro",
         0,
         {"TaskbarImageBackgroundView", "TaskbarBlurBackgroundView", "TaskbarTintView", "webView"},
         taskbarTintDefaultColor()},
        {"productivityDock",
         0,
         {"TaskbarImageBackgroundView", "TaskbarBlurBackgroundView", "TaskbarTintView", "webView"},
         taskbarTintDefaultColor()},
        {"islandDock",
         16,
         {"TaskbarBlurBackgroundView", "TaskbarTintView", "webView"},
         islandDockTintColor()},
        {"macosDock", 22, {"TaskbarBlurBackgroundView", "TaskbarTintView", "webView"}, darkTintColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        set("taskbar.theme", c.theme);
        auto panel = *coordinator->factory().makeWindow(WindowCase::taskbar, true);
        EXPECT_EQ(stack(panel->panel()), c.stack);
        auto content = panel->panel().contentView();
        EXPECT_EQ(content->layerStyle().cornerRadius, c.cornerRadius);
        // The radius decides all three style values: 0 leaves clipping and continuous corners off,
        // while 16 or 22 turns both on.
        EXPECT_EQ(content->layerStyle().masksToBounds, c.cornerRadius > 0);
        EXPECT_EQ(content->layerStyle().continuousCorners, c.cornerRadius > 0);
        auto layers = content->subviews();
        // Counting from the end finds the tint in both shapes of stack: index 2 of four layers,
        // index 1 of three.
        EXPECT_EQ(TaskbarTintView::tintColor(*layers[layers.size() - 2]), c.tint);
        for (const auto& layer : layers) {
            // Every layer fills the panel at its initial size of 1200 by 48. The resizing mask
            // lets it follow when the panel is fitted to a display.
            EXPECT_EQ(layer->frame(), (Rect{{0, 0}, {1200, 48}}));
            EXPECT_EQ(layer->autoresizingMask(), Autoresizing::widthSizable | Autoresizing::heightSizable);
        }
    }
}

TEST_F(PanelFactoryTest, FlyoutStacksByKind) {
    struct Case {
        WindowCase kind;
        Stack stack;
        double cornerRadius;
    };
    // Quick settings and notifications have the same layers as the rest but a radius of 0, so
    // their content is not clipped either.
    const Case cases[] = {
        {WindowCase::taskbarAppWindows, kFlyoutStack, 16},
        {WindowCase::taskbarOverflow, kFlyoutStack, 16},
        {WindowCase::start, kFlyoutStack, 16},
        {WindowCase::search, kFlyoutStack, 16},
        {WindowCase::calendar, kFlyoutStack, 16},
        {WindowCase::language, kFlyoutStack, 16},
        {WindowCase::quickSettings, kFlyoutStack, 0},
        {WindowCase::notifications, kFlyoutStack, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        auto panel = *coordinator->factory().makeWindow(c.kind, true);
        EXPECT_EQ(stack(panel->panel()), c.stack);
        EXPECT_EQ(panel->panel().contentView()->layerStyle().cornerRadius, c.cornerRadius);
        EXPECT_EQ(panel->panel().contentView()->layerStyle().masksToBounds, c.cornerRadius > 0);
    }
    // These kinds have no layered background: the content view carries the web view directly.
    for (auto kind : {WindowCase::tray, WindowCase::securityDialog, WindowCase::settings}) {
        auto panel = *coordinator->factory().makeWindow(kind, true);
        EXPECT_NE(panel->panel().contentView()->webView(), nullptr) << rawValue(kind);
    }
}

TEST_F(PanelFactoryTest, WithoutWebViewOnlyStartAndQuickSettingsGetAPlaceholder) {
    // Compared again at the end to prove that passing false creates no web view at all, not merely
    // one that is left out of the panel.
    auto webViewsBefore = mac.webViews.madeCount();
    EXPECT_EQ((*coordinator->factory().makeWindow(WindowCase::start, false))->panel().contentView()->identifier(),
              "StartPlaceholderView");
    EXPECT_EQ(
        (*coordinator->factory().makeWindow(WindowCase::quickSettings, false))->panel().contentView()->identifier(),
        "QuickSettingsPlaceholderView");
    // Search gets no content view in this case, so a caller must cope with null until a page is
    // added.
    EXPECT_EQ((*coordinator->factory().makeWindow(WindowCase::search, false))->panel().contentView(), nullptr);
    EXPECT_EQ(mac.webViews.madeCount(), webViewsBefore);
}

TEST_F(PanelFactoryTest, FirstLoadPushesPermissionsThenReportsReady) {
    auto panel = *coordinator->factory().makeWindow(WindowCase::calendar, true);
    auto view = simWebView(panel->panel());
    // The navigation is finished twice on purpose: only the first time may push the permissions
    // and report ready, so one ready entry and two events are expected.
    view->finishNavigation();
    view->finishNavigation();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].first, WindowCase::calendar);
    EXPECT_EQ(ready[0].second, std::static_pointer_cast<WebView>(view));
    auto received = events(*view);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, "permission.changed");
    // Statuses arrive one permission at a time and in this order, accessibility before calendar.
    EXPECT_EQ(received[0].second,
              (JSONValue::Object{{"permission", "accessibility"}, {"status", "granted"}}));
    EXPECT_EQ(received[1].second, (JSONValue::Object{{"permission", "calendar"}, {"status", "denied"}}));
    EXPECT_EQ(readyAtScriptCount[0], 2u);  // both sent before the ready callback ran

    // A web view whose coordinator is gone reports nothing.
    auto orphan = simWebView((*coordinator->factory().makeWindow(WindowCase::search, true))->panel());
    coordinator.reset();
    orphan->finishNavigation();
    EXPECT_EQ(ready.size(), 1u);
}

TEST_F(PanelFactoryTest, PanelThatCannotBeMadeIsAnError) {
    // A second coordinator that shares the fixture's services but has no web view host, so any
    // panel that needs a page cannot be completed.
    auto failing = WindowCoordinator::create({.bridge = bridge,
                                              .webViewHost = nullptr,
                                              .settingsStore = settings,
                                              .runtime = mac.runtime,
                                              .log = mac.log,
                                              .screens = mac.screens,
                                              .panels = mac.panels,
                                              .registry = registry});
    auto made = failing->factory().makeWindow(WindowCase::search, true);
    ASSERT_FALSE(made.ok());
    // The failure comes back as an error value with its own code, which callers can tell apart
    // from having no display.
    EXPECT_EQ(made.error().code, WindowCoordinator::kWindowUnavailable);
    auto opened = failing->open(WindowCase::search);
    ASSERT_FALSE(opened.ok());
    // A failed open must not leave a half-made window registered, or a later lookup would find it.
    EXPECT_EQ(failing->window(WindowCase::search), nullptr);
    EXPECT_FALSE(failing->open(WindowCase::taskbar).ok());
    // The same holds for the taskbar: displays are present, yet no panel is recorded for any of
    // them.
    EXPECT_TRUE(failing->taskbarWindows().empty());
}

}  // namespace
}  // namespace qvt
