// The two native context-menu panels on the simulated Mac: placement, fades on virtual time,
// dismissal, the rows' actions and the Option key.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "panels/FlyoutGeometry.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "panels/menus/TrayContextMenuView.h"
#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

// Drives the menus the way the application does: a show request goes through the coordinator,
// mouse and key events are posted to the simulated panels, and fades progress as virtual time is
// advanced. The slot helpers below then expose the panel, the hosted view and the monitors for
// checking.
class ContextMenuPanelsTest : public FlyoutTest {
protected:
    // A show request needs a view that sits in a panel, and this is the web view of display 1's
    // taskbar. A view in no panel is refused.
    std::shared_ptr<sim::SimWebView> page() { return simWebView(taskbar(1)); }

    // Rows get the ids row0, row1 and so on, and dividers follow after the last row. A divider
    // therefore adds to the menu's height without shifting a row's index or position.
    std::vector<TaskbarContextMenuEntry> entries(int rows, int dividers = 0) {
        std::vector<TaskbarContextMenuEntry> list;
        for (int i = 0; i < rows; ++i) {
            std::string id = "row" + std::to_string(i);
            // The id is captured by value, so the action still records its own row after the loop
            // has moved on. The action also holds the fixture, which must outlive the menu.
            list.push_back(TaskbarContextMenuItem{
                .id = id, .title = id, .systemImageName = "power", .action = [this, id] {
                    ran.push_back(id);
                }});
        }
        for (int i = 0; i < dividers; ++i) list.push_back(TaskbarContextMenuDivider{"d" + std::to_string(i)});
        return list;
    }

    ContextMenuSlot& menu(ContextMenuKind kind) {
        // The cast is unchecked and relies on the probe handing out a ContextMenuSlot for the kind
        // asked for.
        return static_cast<ContextMenuSlot&>(WindowCoordinatorProbe::contextMenu(*coordinator, kind));
    }
    // Dereferences the slot's panel, so a menu must have been shown first. The panel outlives a
    // close, which lets tests keep this reference and look at it after the fade-out.
    Panel& taskbarMenu() { return menu(ContextMenuKind::taskbarContextMenu).panel->panel(); }
    const TaskbarContextMenuView& taskbarMenuView() {
        return static_cast<const TaskbarContextMenuView&>(
            *menu(ContextMenuKind::taskbarContextMenu).host->rootView());
    }
    // The global point of a row's centre in the open taskbar menu.
    Point rowPoint(const std::string& id) {
        // Row frames count y down from the menu's top edge, while panel frames count y up, so the
        // row's middle is subtracted from maxY. For row0, whose frame starts at (14, 8) and is 212
        // by 36, the point is minX + 120, maxY - 26. Take the point after the rise has ended,
        // since the panel moves until then.
        for (const auto& row : taskbarMenuView().rows()) {
            if (row.id != id) continue;
            Rect f = taskbarMenu().frame();
            return {f.minX() + row.frame.midX(), f.maxY() - row.frame.midY()};
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }
    bool showMenu(int rows, int dividers = 0, Rect anchor = {{600, 4}, {40, 40}}) {
        return coordinator->contextMenus().showTaskbarContextMenu(page(), entries(rows, dividers), anchor);
    }

    // Ids or names of the actions run so far, in the order they ran.
    std::vector<std::string> ran;
};

TEST_F(ContextMenuPanelsTest, TaskbarMenuFadesInAboveItsButtonAndRises) {
    ASSERT_TRUE(showMenu(5, 1));
    Panel& panel = taskbarMenu();
    // The button's anchor spans the whole taskbar band, so the menu stands on top of the band.
    const Rect band = taskbar(1).frame();
    // The height 209 is five rows of 36, one divider of 13 and 16 of padding. The expected place
    // comes from the geometry function, given the band's full height instead of the button's own
    // 40 points.
    const Rect finalFrame = contextMenuFrameNearAnchor({{600, band.minY()}, {40, band.height()}}, {240, 209},
                                                       {{0, 0}, {1440, 900}});
    EXPECT_EQ(finalFrame.size, (Size{240, 209}));
    EXPECT_EQ(finalFrame.minY(), band.maxY());
    // No virtual time has passed yet, so this is the fade's first state: 10 points below the final
    // frame and fully transparent, but already ordered in.
    EXPECT_EQ(panel.frame(), (Rect{{finalFrame.minX(), finalFrame.minY() - 10}, finalFrame.size}));
    EXPECT_EQ(panel.alphaValue(), 0);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    EXPECT_EQ(panel.properties().level, 29);
    EXPECT_EQ(panel.properties().collectionBehavior, 321u);
    EXPECT_EQ(panel.properties().styleMask, StyleMask::nonactivatingPanel);
    EXPECT_FALSE(panel.properties().opaque);

    // Exactly the fade's duration, so both the alpha and the frame must have reached their end
    // values.
    mac.runtime.advance(0.22);
    EXPECT_EQ(panel.alphaValue(), 1);
    EXPECT_EQ(panel.frame(), finalFrame);
    const auto& fade = mac.panels.animations().back();
    EXPECT_DOUBLE_EQ(fade.duration, 0.22);
    EXPECT_EQ(fade.timing, (TimingFunction{0.2, 0, 0, 1}));
    // The content is the menu's drawing, sized like the panel.
    ASSERT_TRUE(panel.contentView()->drawing());
    EXPECT_EQ(panel.contentView()->drawing()->size, (Size{240, 209}));
}

TEST_F(ContextMenuPanelsTest, TheFadeInAndRiseAndTheFadeOutPassThroughTheValuesInBetween) {
    ASSERT_TRUE(showMenu(2));
    Panel& panel = taskbarMenu();
    const Rect start = panel.frame();
    std::vector<std::pair<double, double>> shown;  // alpha and top edge, a frame at a time
    // Thirteen frames of 1/60 s make about 0.217 s, just short of the 0.22 s fade, so even the
    // last sample lies strictly between start and end. A fourteenth would reach the end and break
    // the checks below.
    for (int frame = 0; frame < 13; ++frame) {
        mac.runtime.advance(1.0 / 60);
        shown.emplace_back(panel.alphaValue(), panel.frame().minY());
    }
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GT(shown[i].first, shown[i - 1].first) << "fading in at frame " << i;
        EXPECT_GT(shown[i].second, shown[i - 1].second) << "rising at frame " << i;
    }
    EXPECT_GT(shown[0].first, 0);
    EXPECT_LT(shown.back().first, 1);
    EXPECT_GT(shown[0].second, start.minY());
    EXPECT_LT(shown.back().second, start.minY() + 10);
    // The curve covers most of the way early: half the time in, most of the fade is done.
    EXPECT_GT(shown[6].first, 0.8);
    // Brings the total to about 0.317 s, past the end of the fade-in, so the close starts from a
    // settled menu.
    mac.runtime.advance(0.1);
    EXPECT_EQ(panel.alphaValue(), 1);

    coordinator->contextMenus().closeTaskbarContextMenu();
    // Half of the 0.16 s fade-out: the panel is partly transparent and on its way back down to the
    // start frame. The second half below completes the fade and hides it.
    mac.runtime.advance(0.08);
    EXPECT_GT(panel.alphaValue(), 0);
    EXPECT_LT(panel.alphaValue(), 1);
    EXPECT_GT(panel.frame().minY(), start.minY());
    EXPECT_LT(panel.frame().minY(), start.minY() + 10);
    mac.runtime.advance(0.08);
    EXPECT_FALSE(panel.isVisible());
}

// The fill strength of a row's highlight as the menu's view draws it now; 0 when none is drawn.
double drawnHighlightFill(const Panel& menuPanel) {
    // Returns the first shape with a corner radius of 8, the radius of a row's highlight. The
    // first gradient stop carries the fill strength times 0.9, so a stop alpha of 0.108 gives
    // 0.12. Such a shape must be filled with a linear gradient, or std::get throws.
    for (const auto& item : menuPanel.contentView()->drawing()->items) {
        const auto* shape = std::get_if<DrawShape>(&item);
        if (!shape || shape->cornerRadius != 8) continue;
        return std::get<LinearGradient>(*shape->fill).stops[0].alpha / 0.9;
    }
    return 0;
}

TEST_F(ContextMenuPanelsTest, ARowsHighlightEasesInAndOutOverItsTransitionFrameByFrame) {
    ASSERT_TRUE(showMenu(2));
    // Lets the 0.22 s fade-in finish, so the row points are taken from a panel that has stopped
    // moving.
    mac.runtime.advance(0.3);
    Panel& panel = taskbarMenu();
    // Samples the drawing after each frame, so the result shows what was really drawn and not just
    // the view's target state.
    auto fills = [&](int frames) {
        std::vector<double> seen;
        for (int frame = 0; frame < frames; ++frame) {
            mac.runtime.advance(1.0 / 60);
            seen.push_back(drawnHighlightFill(panel));
        }
        return seen;
    };

    mac.panels.postMouseEvent(EventType::mouseMoved, rowPoint("row0"));
    EXPECT_EQ(drawnHighlightFill(panel), 0) << "not at once";
    // Twelve frames are 0.2 s, enough for the highlight to settle at 0.12. The growth check leaves
    // out the first step, where the transition is only starting, and the last samples, where the
    // value may already have levelled off.
    auto in = fills(12);
    for (std::size_t i = 2; i < 10; ++i) EXPECT_GT(in[i], in[i - 1]) << "easing in at frame " << i;
    EXPECT_LT(in[3], 0.12);
    // Ease-out: most of the way is covered in the first half.
    EXPECT_GT(in[5], 0.12 * 0.6);
    EXPECT_DOUBLE_EQ(in.back(), 0.12);

    // Between hovered and pressed the highlight changes at once.
    mac.panels.postMouseEvent(EventType::leftMouseDown, rowPoint("row0"));
    // No frame is advanced here, so a pressed highlight that eased in would still show a value
    // below 0.2.
    mac.runtime.runUntilIdle();
    EXPECT_DOUBLE_EQ(drawnHighlightFill(panel), 0.2);

    mac.panels.postMouseEvent(EventType::mouseMoved, rowPoint("row1"));
    mac.runtime.runUntilIdle();
    auto out = fills(12);
    EXPECT_GT(out[2], 0) << "the left row fades out rather than vanishing";
    // After the same twelve frames the old row is back to no highlight and the new one has the
    // full hover highlight, so both transitions ran side by side.
    EXPECT_EQ(taskbarMenuView().rows()[0].shownHighlight, (TaskbarContextMenuView::Highlight{}));
    EXPECT_EQ(taskbarMenuView().rows()[1].shownHighlight,
              (TaskbarContextMenuView::Highlight{0.12, 0.12, 0.12}));
}

TEST_F(ContextMenuPanelsTest, ARightClickClosesTheButtonsPreviewAndTheMenuStaysAboveALaterOne) {
    ASSERT_TRUE(coordinator->open(WindowCase::taskbarAppWindows).ok());
    ASSERT_NE(coordinator->window(WindowCase::taskbarAppWindows), nullptr);
    ASSERT_TRUE(showMenu(3));
    EXPECT_EQ(coordinator->window(WindowCase::taskbarAppWindows), nullptr) << "the preview gave way";

    // The simulated panel records the ordering calls made on it, which is how the test sees the
    // stacking. Opening the preview again would put it over the menu, so the menu's last call must
    // be a new order to the front.
    auto& menuPanel = dynamic_cast<sim::SimPanel&>(taskbarMenu());
    ASSERT_TRUE(coordinator->open(WindowCase::taskbarAppWindows).ok());
    EXPECT_EQ(menuPanel.history().back(), "orderFrontRegardless") << "the menu went back in front";
    EXPECT_TRUE(menuPanel.isVisible());
}

TEST_F(ContextMenuPanelsTest, NearTheTopItOpensBelowTheAnchor) {
    // A page in a flyout at the top of the screen: its anchor's converted top is near 900.
    mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
    mac.runtime.runUntilIdle();
    // There is no room above this anchor: its top is at 896, and a menu 65 high would end at 961
    // on a screen 900 high. The menu's top must then be at or below the anchor's bottom, 880.
    const Rect nearTop{{600, 880}, {40, 16}};
    Rect frame = contextMenuFrameNearAnchor(nearTop, {240, 65}, {{0, 0}, {1440, 900}});
    EXPECT_LE(frame.maxY(), nearTop.minY());
}

TEST_F(ContextMenuPanelsTest, ShowingAgainWhileOpenSwapsEntriesWithoutAFade) {
    ASSERT_TRUE(showMenu(2));
    mac.runtime.advance(0.3);
    // The count of animations so far; a second show that faded again would add to it.
    auto fades = mac.panels.animations().size();
    ASSERT_TRUE(showMenu(3, 1, {{100, 4}, {40, 40}}));
    EXPECT_EQ(mac.panels.animations().size(), fades);
    EXPECT_EQ(taskbarMenu().alphaValue(), 1);
    // The panel is resized for the new entries: three rows of 36, a divider of 13 and 16 of
    // padding make 137.
    EXPECT_EQ(taskbarMenu().frame().size, (Size{240, 137}));
    EXPECT_EQ(taskbarMenuView().rows().size(), 3u);
}

TEST_F(ContextMenuPanelsTest, NothingIsShownWithoutEntriesOrWindow) {
    // Each refusal has its own reason: here the page is fine but there are no entries, and below
    // the entries or request are fine but the view is in no window.
    EXPECT_FALSE(coordinator->contextMenus().showTaskbarContextMenu(page(), {}, {{0, 0}, {10, 10}}));
    auto stray = std::make_shared<sim::SimWebView>();
    EXPECT_FALSE(coordinator->contextMenus().showTaskbarContextMenu(stray, entries(1), {{0, 0}, {10, 10}}));
    EXPECT_FALSE(coordinator->contextMenus().showTrayContextMenu(stray, {.appName = "X", .anchor = {{0, 0}, {10, 10}}}));
    // A refused show must leave no event monitor behind, since no menu would be there to remove it
    // on closing.
    EXPECT_EQ(mac.panels.localMonitorCount(), 0u);
}

TEST_F(ContextMenuPanelsTest, EscapeFadesTheMenuOutAndIsSwallowed) {
    // Escape reaches the application only while it is active with a key window.
    open(WindowCase::calendar);
    ASSERT_TRUE(mac.panels.keyWindow());
    ASSERT_TRUE(showMenu(2));
    mac.runtime.advance(0.3);
    int seenAfter = 0;
    // Added after the menu's own monitor, so it counts just the events the menu lets through. It
    // passes events on unchanged and stays at zero when the menu swallows Escape.
    auto later = mac.panels.addLocalMonitor(eventMask(EventType::keyDown), [&](const Event& e) {
        ++seenAfter;
        return std::optional<Event>(e);
    });
    mac.panels.postKeyEvent(EventType::keyDown, kEscapeKeyCode);
    EXPECT_EQ(seenAfter, 0);
    // Escape starts the fade-out but does not hide the panel yet; that happens when the 0.16 s are
    // over.
    EXPECT_TRUE(menu(ContextMenuKind::taskbarContextMenu).isFadingOut);
    EXPECT_TRUE(taskbarMenu().isVisible());
    mac.runtime.advance(0.16);
    EXPECT_FALSE(taskbarMenu().isVisible());
    // The alpha is put back to 1 once the panel is hidden, so the faded value does not stay on a
    // panel that will be used again.
    EXPECT_EQ(taskbarMenu().alphaValue(), 1);
    EXPECT_DOUBLE_EQ(mac.panels.animations().back().duration, 0.16);
    // The monitor refers to a local variable of this test, so it must be gone before the test
    // returns.
    mac.panels.removeMonitor(later);
}

TEST_F(ContextMenuPanelsTest, ClickInsideKeepsTheMenuAndClickElsewhereClosesIt) {
    ASSERT_TRUE(showMenu(2));
    mac.runtime.advance(0.3);
    Rect f = taskbarMenu().frame();
    // Three points in from the corner is inside the panel but outside the rows, which start 14
    // points in. The click thus tests the inside check alone, with no row action to close the
    // menu.
    mac.panels.postMouseEvent(EventType::rightMouseDown, {f.minX() + 3, f.minY() + 3});
    // Longer than the 0.16 s fade-out, so a close started by mistake would have hidden the panel
    // by now.
    mac.runtime.advance(0.5);
    EXPECT_TRUE(taskbarMenu().isVisible());

    mac.panels.postMouseEvent(EventType::leftMouseDown, {1300, 600});  // another application
    mac.runtime.advance(0.5);
    EXPECT_FALSE(taskbarMenu().isVisible());
    EXPECT_TRUE(menu(ContextMenuKind::taskbarContextMenu).monitors.empty());
}

TEST_F(ContextMenuPanelsTest, ClosingWhenHiddenStillRemovesTheMonitors) {
    ASSERT_TRUE(showMenu(1));
    // Hides the panel without telling the presenter. The close that follows has no visible panel
    // to fade, yet it must still take the monitors away, and at once, as no time is advanced.
    taskbarMenu().orderOut();
    auto before = mac.panels.localMonitorCount();
    coordinator->contextMenus().closeTaskbarContextMenu();
    // The count falls by one although an open menu holds two monitors, because just one of them is
    // a local monitor.
    EXPECT_EQ(mac.panels.localMonitorCount(), before - 1);
    EXPECT_TRUE(menu(ContextMenuKind::taskbarContextMenu).monitors.empty());
}

TEST_F(ContextMenuPanelsTest, ShowDuringTheFadeOutStaysWithItsMonitorsArmed) {
    ASSERT_TRUE(showMenu(2));
    mac.runtime.advance(0.3);
    coordinator->contextMenus().closeTaskbarContextMenu();
    // The fade-out still has 0.06 s to run, so its completion is pending when the menu is shown
    // again.
    mac.runtime.advance(0.1);  // fading out
    ASSERT_TRUE(showMenu(3));
    // The new show fades in anew from the start frame.
    EXPECT_EQ(taskbarMenu().alphaValue(), 0);
    // Runs past both the end of the old fade-out and the new 0.22 s fade-in. If the old completion
    // still took effect, it would hide the new menu and remove its monitors.
    mac.runtime.advance(0.5);
    EXPECT_TRUE(taskbarMenu().isVisible());
    EXPECT_EQ(taskbarMenu().alphaValue(), 1);
    EXPECT_FALSE(menu(ContextMenuKind::taskbarContextMenu).isFadingOut);
    // Two monitors, not four: showing again must not add a second pair to the first.
    EXPECT_EQ(menu(ContextMenuKind::taskbarContextMenu).monitors.size(), 2u);
    EXPECT_EQ(taskbarMenuView().rows().size(), 3u);
}

TEST_F(ContextMenuPanelsTest, ClickingARowClosesTheMenuThenRunsTheAction) {
    ASSERT_TRUE(showMenu(3));
    mac.runtime.advance(0.3);
    Point p = rowPoint("row1");
    mac.panels.postMouseEvent(EventType::mouseMoved, p);
    EXPECT_TRUE(taskbarMenuView().rows()[1].isHovered);
    mac.panels.postMouseEvent(EventType::leftMouseDown, p);
    mac.panels.postMouseEvent(EventType::leftMouseUp, p);
    // The action has run as soon as the button is released, while the panel is still fading; it
    // does not wait for the fade to end.
    EXPECT_EQ(ran, (std::vector<std::string>{"row1"}));
    EXPECT_TRUE(menu(ContextMenuKind::taskbarContextMenu).isFadingOut);
    mac.runtime.advance(0.2);
    EXPECT_FALSE(taskbarMenu().isVisible());
}

TEST_F(ContextMenuPanelsTest, HoldingOptionSwapsToTheAlternateWithinATick) {
    auto list = entries(1);
    std::get<TaskbarContextMenuItem>(list[0]).alternate =
        TaskbarContextMenuItemAlternate{"Force Quit", "bolt.fill", true, [this] { ran.push_back("force"); }};
    ASSERT_TRUE(coordinator->contextMenus().showTaskbarContextMenu(page(), list, {{600, 4}, {40, 40}}));
    mac.runtime.advance(0.3);
    // No event is posted with the change. The menu reads the modifier state on its own timer, so
    // 0.05 s must be enough to notice it.
    mac.panels.setModifierFlags(ModifierFlag::option);
    mac.runtime.advance(0.05);
    EXPECT_EQ(taskbarMenuView().rows()[0].title, "Force Quit");
    bool drawn = false;
    // Looks at the drawing as well as the row model, since a changed row that was never redrawn
    // would still show the old title.
    for (const auto& item : taskbarMenu().contentView()->drawing()->items) {
        if (auto* t = std::get_if<DrawText>(&item)) drawn = drawn || t->text == "Force Quit";
    }
    EXPECT_TRUE(drawn);
    mac.panels.setModifierFlags(0);
    mac.runtime.advance(0.05);
    EXPECT_EQ(taskbarMenuView().rows()[0].title, "row0");
    // The modifier timer stops with the menu.
    coordinator->contextMenus().closeTaskbarContextMenu();
    // A timer left running would go on reading the modifiers for a menu that is closed.
    EXPECT_FALSE(menu(ContextMenuKind::taskbarContextMenu).host->isFollowingModifiers());
}

// A menu made ahead is the very drawing the menu shows once its entries are asked for; making it
// shows nothing and makes no panel.
TEST_F(ContextMenuPanelsTest, AMenuMadeAheadIsTheDrawingItShowsLater) {
    const std::size_t panelsBefore = mac.panels.allPanels().size();
    coordinator->contextMenus().prepareTaskbarContextMenu(entries(4, 1));
    // Preparing an empty list makes no drawing, so the count below stays at one.
    coordinator->contextMenus().prepareTaskbarContextMenu({});
    ASSERT_EQ(mac.panels.preparedDrawings().size(), 1u);
    EXPECT_EQ(mac.panels.allPanels().size(), panelsBefore);
    ASSERT_TRUE(showMenu(4, 1));
    // The entries are built anew for the show but have the same ids and titles, so the drawing
    // made ahead must match the shown one item by item.
    EXPECT_EQ(mac.panels.preparedDrawings()[0]->items, taskbarMenu().contentView()->drawing()->items);
    EXPECT_EQ(mac.panels.preparedDrawings()[0]->size, taskbarMenu().contentView()->drawing()->size);
}

class TrayMenuTest : public ContextMenuPanelsTest {
protected:
    // The five actions stand in row order, so index 3 is Quit and index 4 is Force Quit. Each one
    // records its own name, captured by value because the action outlives this call.
    ContextMenuPresenter::TrayMenuRequest request(std::string name) {
        auto record = [this](std::string what) { return [this, what] { ran.push_back(what); }; };
        return {
            .appName = std::move(name),
            .actions = {record("open"), record("login"), record("reveal"), record("quit"), record("force")},
            .anchor = {{1300, 4}, {32, 40}}};
    }
    Panel& trayMenu() { return menu(ContextMenuKind::trayMenu).panel->panel(); }
    // Needs an open tray menu: the slot's host is dereferenced, and the unchecked cast holds for
    // the tray menu's slot alone.
    const TrayContextMenuView& trayView() {
        return static_cast<const TrayContextMenuView&>(*menu(ContextMenuKind::trayMenu).host->rootView());
    }
};

TEST_F(TrayMenuTest, OpensNextToTheIconAsAKeyPanel) {
    ASSERT_TRUE(coordinator->contextMenus().showTrayContextMenu(page(), request("Dropbox")));
    Panel& panel = trayMenu();
    // No time is advanced before this check: the tray menu stands at its final frame at once.
    // Unlike the taskbar menu, it also becomes the key window.
    EXPECT_EQ(panel.frame(), popupFrameNearAnchor({{1300, 4}, {32, 40}}, {220, 220}, {{0, 0}, {1440, 900}}));
    EXPECT_TRUE(panel.isKeyWindow());
    EXPECT_EQ(panel.properties().level, 29);
    EXPECT_EQ(panel.properties().collectionBehavior, 257u);
    EXPECT_EQ(trayView().appName(), "Dropbox");
}

TEST_F(TrayMenuTest, ARowRunsItsActionThenHidesTheMenu) {
    ASSERT_TRUE(coordinator->contextMenus().showTrayContextMenu(page(), request("Dropbox")));
    Rect f = trayMenu().frame();
    Rect quit = trayView().rows()[3].frame;
    // The row's frame is measured from the menu's top and the panel's from the screen's bottom,
    // hence the subtraction from maxY.
    Point p{f.minX() + quit.midX(), f.maxY() - quit.midY()};
    mac.panels.postMouseEvent(EventType::leftMouseDown, p);
    // Pressing alone neither runs the action nor closes the menu; the release does both.
    EXPECT_TRUE(trayMenu().isVisible());
    mac.panels.postMouseEvent(EventType::leftMouseUp, p);
    EXPECT_EQ(ran, (std::vector<std::string>{"quit"}));
    // Hidden without advancing time, so this menu closes with no fade.
    EXPECT_FALSE(trayMenu().isVisible());
    EXPECT_TRUE(menu(ContextMenuKind::trayMenu).monitors.empty());
}

TEST_F(TrayMenuTest, ASecondRequestReusesThePanelAndAnOutsideClickCloses) {
    ASSERT_TRUE(coordinator->contextMenus().showTrayContextMenu(page(), request("Dropbox")));
    // Keeps the slot's panel so the second show can be checked to use the same object and not an
    // equal new one.
    auto first = menu(ContextMenuKind::trayMenu).panel;
    ASSERT_TRUE(coordinator->contextMenus().showTrayContextMenu(page(), request("Slack")));
    EXPECT_EQ(menu(ContextMenuKind::trayMenu).panel, first);
    EXPECT_EQ(trayView().appName(), "Slack");
    // The second show must replace the first pair of monitors, or one click would be handled
    // twice.
    EXPECT_EQ(menu(ContextMenuKind::trayMenu).monitors.size(), 2u);

    mac.panels.postMouseEvent(EventType::leftMouseDown, {700, 20});  // the taskbar
    EXPECT_FALSE(trayMenu().isVisible());
}

}  // namespace
}  // namespace qvt
