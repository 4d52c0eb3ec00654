/*
 * Checks the two panel wrappers and the backdrop views against a simulated Mac. Tests that need a
 * platform build their own SimMac, so panels, registered runtime classes and log lines don't carry
 * over between them. The backdrop views are made through a BackdropContext that ties the simulated
 * panels, the log and a resource folder together, and log-once behaviour is tested by making
 * several views from one context. Screens, picture files and runtime classes are set up before the
 * view that depends on them is made. Results are read back from view properties, hit tests,
 * simulated runtime objects and the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/BackdropColors.h"
#include "panels/BackdropContext.h"
#include "panels/BackdropLayer.h"
#include "panels/KeyablePanel.h"
#include "panels/NonActivatingPanel.h"
#include "panels/QuickSettingsPlaceholderView.h"
#include "panels/SearchImageBackgroundView.h"
#include "panels/StartPlaceholderView.h"
#include "panels/TaskbarBlurBackgroundView.h"
#include "panels/TaskbarImageBackgroundView.h"
#include "panels/TaskbarTintView.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimPanel.h"
#include "support/PrintGeometry.h"

namespace qvt {
namespace {

using sim::SimMac;

// Keeps the order of the views, so comparing the result with a list checks the stacking order as
// well as which views are present.
std::vector<std::string> identifiers(const std::vector<std::shared_ptr<View>>& views) {
    std::vector<std::string> names;
    for (const auto& v : views) names.push_back(v->identifier());
    return names;
}

// Needs the exact category but accepts the text anywhere in the message. It returns a count
// because a plain contains check can't tell one log line from three.
std::size_t countLines(const sim::SimLog& log, std::string_view category, std::string_view text) {
    std::size_t count = 0;
    for (const auto& e : log.entries()) {
        if (e.category == category && e.message.find(text) != std::string::npos) ++count;
    }
    return count;
}

// Written to disk by PicturesFillTheViewAtTheWindowScale, which expects the loaded picture to
// measure 1024 by 256 pixels. Change these bytes and that expectation together.
const std::vector<std::uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                        0,    13,  'I', 'H', 'D',  'R',  0,    0,    4, 0,
                                        0,    0,   1,   0,   8,    6,    0,    0,    0};

// Both panels get the same frame, so the differing answers about key and main come from the
// wrapper class and the style mask passed with it.
TEST(PanelClasses, KeyAndMainCapabilityFollowTheClass) {
    SimMac mac;
    auto keyable = KeyablePanel::create(mac.panels, {{0, 0}, {100, 100}}, StyleMask::borderless);
    auto nonActivating =
        NonActivatingPanel::create(mac.panels, {{0, 0}, {100, 100}}, StyleMask::nonactivatingPanel);
    // Both results are dereferenced from here on, so a failed creation has to end the test at this
    // point.
    ASSERT_TRUE(keyable.ok() && nonActivating.ok());
    EXPECT_TRUE((*keyable)->panel().canBecomeKeyWindow());
    EXPECT_TRUE((*keyable)->panel().canBecomeMainWindow());
    EXPECT_FALSE((*nonActivating)->panel().canBecomeKeyWindow());
    EXPECT_FALSE((*nonActivating)->panel().canBecomeMainWindow());
    EXPECT_EQ((*nonActivating)->panel().properties().styleMask, StyleMask::nonactivatingPanel);
    EXPECT_EQ((*keyable)->panel().frame(), (Rect{{0, 0}, {100, 100}}));

    (*nonActivating)->panel().makeKeyAndOrderFront();
    // No other panel has been made key yet, so this panel isn't losing to a rival: it is refused
    // key status even when it asks for it directly.
    EXPECT_FALSE((*nonActivating)->panel().isKeyWindow());
    (*keyable)->panel().makeKeyAndOrderFront();
    EXPECT_TRUE((*keyable)->panel().isKeyWindow());
}

// Sends seven kinds of mouse event and one key press through the panel and compares the exact list
// that comes out at onTaskbarEvent.
TEST(PanelClasses, OnlyPointerMovementReachesTheTaskbarObserver) {
    SimMac mac;
    auto panel = *NonActivatingPanel::create(mac.panels, {{0, 0}, {400, 48}}, StyleMask::nonactivatingPanel);
    // The posted mouse events below carry a point and no panel, so the panel has to be on screen;
    // {10, 10} lies inside its 400 by 48 frame.
    panel->panel().orderFrontRegardless();
    std::vector<EventType> forwarded;
    panel->onTaskbarEvent = [&](const Event& event) { forwarded.push_back(event.type); };

    for (auto type :
         {EventType::mouseMoved, EventType::leftMouseDown, EventType::mouseEntered, EventType::rightMouseDown,
          EventType::scrollWheel, EventType::mouseExited, EventType::leftMouseDragged}) {
        mac.panels.postMouseEvent(type, {10, 10});
    }
    // A key press has no position to route by, so it is sent straight to the platform panel. It
    // must be missing from the list as well.
    mac.panels.sendEvent(panel->platformPanel(), EventType::keyDown, {});
    // The three types arrive in the order they were posted. A drag also moves the pointer, yet
    // leftMouseDragged is not forwarded.
    EXPECT_EQ(forwarded, (std::vector<EventType>{EventType::mouseMoved, EventType::mouseEntered,
                                                 EventType::mouseExited}));

    // Without an observer nothing happens, and a gone wrapper stops forwarding.
    panel->onTaskbarEvent = nullptr;
    mac.panels.postMouseEvent(EventType::mouseMoved, {10, 10});
    // This second pointer keeps the platform panel alive after the wrapper is released, so the
    // last event still has a panel to go to.
    auto platform = panel->platformPanel();
    panel.reset();
    mac.panels.sendEvent(platform, EventType::mouseMoved, {1, 1});
    // Still the three events from the loop: neither the move posted without an observer nor the
    // one sent after the reset has added to the list.
    EXPECT_EQ(forwarded.size(), 3u);
}

// Channels are written as 8-bit values over 255.0 and alpha as a plain fraction. The decimal point
// matters: 15 / 255.0 is about 0.059, while 15 / 255 would be integer division and give 0.
TEST(BackdropViews, ColoursAreTheSharedConstants) {
    EXPECT_EQ(taskbarTintDefaultColor(), (Color{15 / 255.0, 23 / 255.0, 42 / 255.0, 0.8}));
    EXPECT_EQ(islandDockTintColor(), (Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 0.9}));
    EXPECT_EQ(darkTintColor(), (Color{12 / 255.0, 12 / 255.0, 12 / 255.0, 0.75}));
    EXPECT_EQ(quickSettingsOverlayColor(), (Color{32 / 255.0, 32 / 255.0, 32 / 255.0, 0.75}));
    // Both menus sit on the same window level, so the level alone doesn't put one above the other.
    EXPECT_EQ(kTrayMenuLevel, 29);
    EXPECT_EQ(kTaskbarContextMenuLevel, 29);
}

// Three rounds make six views without a picture, and the log must end up with one line for the
// taskbar kind and one for the search kind.
TEST(BackdropViews, MissingPicturesLeaveTheViewsTransparentAndAreLoggedOncePerKind) {
    SimMac mac;
    BackdropContext context(mac.panels, mac.log, mac.bundles.mainBundle().resourcePath);
    for (int i = 0; i < 3; ++i) {
        auto taskbar = TaskbarImageBackgroundView::make(context, {{0, 0}, {100, 48}});
        auto search = SearchImageBackgroundView::make(context, {{0, 0}, {100, 48}});
        // A missing file is no failure of make: the view is still returned, just without layer
        // contents.
        EXPECT_EQ(taskbar->layerStyle().contents, nullptr);
        EXPECT_EQ(search->layerStyle().contents, nullptr);
        EXPECT_TRUE(taskbar->isClickThrough());
    }
    EXPECT_EQ(countLines(mac.log, "TaskbarBackground",
                         "Taskbar background image missing at WebUI/fake-blur/taskbar-bg.png"),
              1u);
    EXPECT_EQ(countLines(mac.log, "SearchBackground",
                         "Search background image missing at WebUI/fake-blur/search_start.png"),
              1u);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Taskbar background image missing"));

    // A context with no resource folder at all fails the same way.
    BackdropContext bare(mac.panels, mac.log, "");
    EXPECT_EQ(TaskbarImageBackgroundView::make(bare, {{0, 0}, {1, 1}})->layerStyle().contents, nullptr);
}

// Follows one picture from the resource folder into the layer, first with the view on its own and
// then inside a window on a screen of scale 2.
TEST(BackdropViews, PicturesFillTheViewAtTheWindowScale) {
    SimMac mac;
    mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
    auto resources = mac.files.root() + "/Resources";
    // The path below the resource folder is the one the missing-picture message names. The file
    // has to exist before the view is made, since the contents are checked right after.
    ASSERT_TRUE(mac.files.writeFile(resources + "/WebUI/fake-blur/taskbar-bg.png", kPng).ok());
    BackdropContext context(mac.panels, mac.log, resources);
    auto view = TaskbarImageBackgroundView::make(context, {{0, 0}, {100, 48}});
    // A copy taken before the view has a window. It doesn't follow later changes, which is why the
    // scale is read through layerStyle() again further down.
    auto style = view->layerStyle();
    ASSERT_NE(style.contents, nullptr);
    EXPECT_EQ(style.contents->pixelSize(), (Size{1024, 256}));
    // Aspect fill makes the picture overhang: 1024 by 256 scaled to a height of 48 is 192 wide in
    // a view of 100. Without masksToBounds the extra 92 points would be drawn outside the view.
    EXPECT_EQ(style.contentsGravity, ContentsGravity::resizeAspectFill);
    EXPECT_TRUE(style.masksToBounds);
    EXPECT_EQ(style.contentsScale, 1);  // not in a window yet

    auto panel = *mac.panels.makePanel({.contentRect = {{0, 0}, {100, 48}}});
    panel->setContentView(view);
    EXPECT_EQ(view->layerStyle().contentsScale, 2);
    EXPECT_FALSE(mac.log.contains("image missing"));
}

// The point {50, 50} lies inside all the stacked views, so the hit test result depends on their
// click-through setting and order, not on their frames.
TEST(BackdropViews, ClicksPassThroughTheBackdropLayers) {
    SimMac mac;
    BackdropContext context(mac.panels, mac.log, "");
    auto panel = *mac.panels.makePanel({.contentRect = {{0, 0}, {200, 100}}});
    auto container = mac.panels.makeView({{0, 0}, {200, 100}});
    Rect bounds{{0, 0}, {200, 100}};
    container->addSubview(TaskbarImageBackgroundView::make(context, bounds));
    container->addSubview(TaskbarBlurBackgroundView::make(context, bounds));
    container->addSubview(TaskbarTintView::make(mac.panels, bounds));
    panel->setContentView(container);
    auto sim = std::dynamic_pointer_cast<sim::SimPanel>(panel);
    // The hit falls through picture, blur and tint to the view that holds them; it doesn't come
    // back empty.
    EXPECT_EQ(sim->hitTest({50, 50}), container);

    // A placeholder takes the click itself.
    auto placeholder = StartPlaceholderView::make(context, bounds);
    container->addSubview(placeholder);
    EXPECT_EQ(sim->hitTest({50, 50}), placeholder);
}

// No runtime classes are registered here, so there is no backing layer and the visual-effect view
// has to supply the blur.
TEST(BackdropViews, WithoutPrivateClassesTheBlurFallsBackAndLogsOnce) {
    SimMac mac;
    BackdropContext context(mac.panels, mac.log, "");
    // Two views from one context, so that the counts at the end show that the second one adds no
    // log lines.
    auto first = TaskbarBlurBackgroundView::make(context, {{0, 0}, {300, 48}});
    auto second = TaskbarBlurBackgroundView::make(context, {{0, 0}, {300, 48}});
    for (const auto& blur : {first, second}) {
        EXPECT_EQ(blur->backingLayer(), nullptr);
        EXPECT_TRUE(blur->isClickThrough());
        auto fallback = TaskbarBlurBackgroundView::fallbackView(*blur);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->visualEffect(), TaskbarBlurBackgroundView::kFallbackEffect);
        // The raw number is checked next to the constant, so changing the material in
        // kFallbackEffect fails here.
        EXPECT_EQ(fallback->visualEffect()->material, 13);
        // The effect view lies inside the blur view, so it is measured against bounds, in the blur
        // view's own coordinates.
        EXPECT_EQ(fallback->frame(), blur->bounds());
        EXPECT_EQ(fallback->autoresizingMask(), Autoresizing::widthSizable | Autoresizing::heightSizable);
    }
    // Installing again adds no second effect view.
    TaskbarBlurBackgroundView::installFallbackView(context, *first);
    EXPECT_EQ(first->subviews().size(), 1u);
    EXPECT_EQ(countLines(mac.log, "TaskbarBlur", "Backdrop class not found."), 1u);
    EXPECT_EQ(countLines(mac.log, "TaskbarBlur", "Using NSVisualEffectView for taskbar blur."), 1u);
    // The total rules out further messages under other categories or texts, including from the
    // repeated install.
    EXPECT_EQ(mac.log.entries().size(), 2u);
}

TEST(BackdropViews, PrivateBackdropClassesMakeAConfiguredLayer) {
    SimMac mac;
    auto& classes = mac.panels.classes();
    // Classes are looked up by name, so they have to be registered before the view is made.
    classes.addClass("NSBackdropLayer", {.isLayer = true});
    classes.addClass("CABackdropLayer", {.isLayer = false});  // not a layer: skipped
    classes.addClass("_CAFilter", {.classSelectors = {"filterWithType:"}});
    mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
    BackdropContext context(mac.panels, mac.log, "");

    auto blur = TaskbarBlurBackgroundView::make(context, {{0, 0}, {300, 48}});
    auto layer = std::dynamic_pointer_cast<sim::SimRuntimeObject>(blur->backingLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->className(), "NSBackdropLayer");
    for (const char* key :
         {"allowsInPlaceFiltering", "windowServerAware", "preallocatesScreenArea", "ignoresScreenClip"}) {
        // value() gives a pointer that the next line dereferences, so a key that was not set must
        // stop the test first.
        ASSERT_NE(layer->value(key), nullptr) << key;
        EXPECT_EQ(std::get<bool>(*layer->value(key)), true) << key;
    }
    // The order of the filters is part of the check: blur first, saturation second. std::get
    // throws if a value is stored under another type, so the numbers below must be doubles.
    auto filters = std::get<std::vector<std::shared_ptr<RuntimeObject>>>(*layer->value("filters"));
    ASSERT_EQ(filters.size(), 2u);
    auto blurFilter = std::dynamic_pointer_cast<sim::SimRuntimeObject>(filters[0]);
    EXPECT_EQ(blurFilter->madeWith(), "gaussianBlur");
    EXPECT_EQ(std::get<double>(*blurFilter->value("inputRadius")), 64.0);
    auto saturate = std::dynamic_pointer_cast<sim::SimRuntimeObject>(filters[1]);
    EXPECT_EQ(saturate->madeWith(), "colorSaturate");
    EXPECT_EQ(std::get<double>(*saturate->value("inputAmount")), 1.8);
    EXPECT_NE(layer->value("backgroundFilters"), nullptr);
    // The visual-effect view is there all the same.
    EXPECT_NE(TaskbarBlurBackgroundView::fallbackView(*blur), nullptr);
    for (const char* line : {"Backdrop class: NSBackdropLayer", "Filter class: _CAFilter",
                             "Blur radius: 64.000000, saturation: 1.800000", "Filters count: 2"}) {
        EXPECT_TRUE(mac.log.contains(LogLevel::info, line)) << line;
    }

    // Laid out in a window, the layer learns its area and scale.
    auto panel = *mac.panels.makePanel({.contentRect = {{0, 0}, {300, 48}}});
    auto container = mac.panels.makeView({{0, 0}, {300, 48}});
    // Without this mask the blur would stay 300 wide while its container grows with the panel, and
    // the layer would not get the 1440 wide area expected below.
    blur->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    container->addSubview(blur);
    panel->setContentView(container);
    panel->setFrame({{0, 0}, {1440, 48}}, true);
    EXPECT_EQ(std::get<Rect>(*layer->value("backdropRect")), (Rect{{0, 0}, {1440, 48}}));
    EXPECT_EQ(std::get<double>(*layer->value("scale")), 2.0);

    // A second view logs nothing more.
    auto lines = mac.log.entries().size();
    // The view itself is dropped at once; the call is made for what it might log.
    TaskbarBlurBackgroundView::make(context, {{0, 0}, {10, 10}});
    EXPECT_EQ(mac.log.entries().size(), lines);
}

// Covers a filter class that exists but offers no selector to make a filter with: the whole layer
// is given up, not just its filters.
TEST(BackdropViews, FilterClassThatMakesNoFilterIsReported) {
    SimMac mac;
    mac.panels.classes().addClass("CABackdropLayer", {.isLayer = true});
    mac.panels.classes().addClass("CAFilter", {});
    BackdropContext context(mac.panels, mac.log, "");
    EXPECT_EQ(configureBackdropLayer(context), nullptr);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Blur filter not created. Filter class: CAFilter"));
    // Registers the same name again, now with a usable selector. The second call on the same
    // context succeeds, so the earlier failure isn't remembered.
    mac.panels.classes().addClass("CAFilter", {.classSelectors = {"filterWithName:"}});
    EXPECT_NE(configureBackdropLayer(context), nullptr);
    EXPECT_FALSE(mac.log.contains("Backdrop class: CABackdropLayer"));  // only the first call logs
}

// Compares the two placeholders, which share three layers and the rounded clip and differ in the
// overlay.
TEST(BackdropViews, PlaceholdersStackTheirLayersInARoundedClip) {
    SimMac mac;
    BackdropContext context(mac.panels, mac.log, "");
    Rect frame{{0, 0}, {420, 720}};
    auto quick = QuickSettingsPlaceholderView::make(context, frame);
    auto start = StartPlaceholderView::make(context, frame);
    EXPECT_EQ(identifiers(quick->subviews()),
              (std::vector<std::string>{"SearchImageBackgroundView", "TaskbarBlurBackgroundView",
                                        "TaskbarTintView", "QuickSettingsPlaceholderView.overlayView"}));
    EXPECT_EQ(identifiers(start->subviews()),
              (std::vector<std::string>{"SearchImageBackgroundView", "TaskbarBlurBackgroundView",
                                        "TaskbarTintView"}));
    for (const auto& placeholder : {quick, start}) {
        EXPECT_EQ(placeholder->layerStyle().cornerRadius, 16);
        EXPECT_TRUE(placeholder->layerStyle().masksToBounds);
        EXPECT_FALSE(placeholder->isClickThrough());
        // Index 2 is the tint in both lists checked above; the quick settings overlay comes after
        // it, so it doesn't shift the index.
        EXPECT_EQ(TaskbarTintView::tintColor(*placeholder->subviews()[2]), taskbarTintDefaultColor());
        for (const auto& layer : placeholder->subviews()) {
            // The placeholder's frame starts at {0, 0}, so the same rectangle also describes the
            // area its layers have to fill.
            EXPECT_EQ(layer->frame(), frame);
            EXPECT_EQ(layer->autoresizingMask(), Autoresizing::widthSizable | Autoresizing::heightSizable);
        }
    }
    auto overlay = QuickSettingsPlaceholderView::overlayView(*quick);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->layerStyle().backgroundColor, quickSettingsOverlayColor());
    EXPECT_EQ(overlay->layerStyle().cornerRadius, 16);
    EXPECT_EQ(QuickSettingsPlaceholderView::overlayView(*start), nullptr);
}

}  // namespace
}  // namespace qvt
