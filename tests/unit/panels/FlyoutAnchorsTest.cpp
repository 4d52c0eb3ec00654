// What pages ask of their panels through the coordinator: anchors, drag and miniaturise, the
// overflow popup's height, the centre overflow and the app-window popup's target.
#include <gtest/gtest.h>

#include "platform/sim/SimPanel.h"
#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

class FlyoutAnchorsTest : public FlyoutTest {
protected:
    // Gives the taskbar's page on a display, the requester from which an anchor's screen is worked
    // out.
    std::shared_ptr<sim::SimWebView> page(std::uint32_t display) { return simWebView(taskbar(display)); }
};

// Anchors count down from the taskbar page's top, while frames count up from the screen's bottom.
// The flyout is centred on the button and then pushed inside the screen: for search the centre is
// 1400 + 15 = 1415, which would put the right edge at 1790, so the left edge becomes 1440 - 750 =
// 690. For start, 620 - 340 = 280 fits as it is.
TEST_F(FlyoutAnchorsTest, AnchorPutsTheFlyoutOnTopOfItsButtonInsideTheScreen) {
    struct Case {
        const char* name;
        WindowCase kind;
        std::uint32_t display;
        Rect anchor;  // in the taskbar page, origin at its top left
        std::optional<Size> size;
        Rect frame;
    };
    // For the tray, 1820 - 100 = 1720 is moved by display 2's origin of 1440. For language, 110 -
    // 160 = -50 is raised to 0, and the bottom stays at the band's 48 however low the anchor lies.
    const Case cases[] = {
        {"search at the right edge",
         WindowCase::search,
         1,
         {{1400, 10}, {30, 30}},
         std::nullopt,
         {{690, 48}, {750, 550}}},
        {"start centred over its button",
         WindowCase::start,
         1,
         {{600, 4}, {40, 40}},
         std::nullopt,
         {{280, 48}, {680, 720}}},
        {"tray at its size on display 2",
         WindowCase::tray,
         2,
         {{1800, 4}, {40, 40}},
         Size{200, 100},
         {{1440 + 1720, 48}, {200, 100}}},
        {"an anchor below the band still sits on the band",
         WindowCase::language,
         1,
         {{100, 40}, {20, 8}},
         std::nullopt,
         {{0, 48}, {320, 240}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = open(c.kind);
        // Without a size the flyout keeps the one it opened with. The flyout has to be open first,
        // which is why each case opens and closes its own.
        auto frame = coordinator->flyouts().updateAnchor(c.kind, c.anchor, c.size, page(c.display));
        ASSERT_TRUE(frame);
        // The frame handed back to the page and the panel's real frame must agree, so both are
        // compared.
        EXPECT_EQ(*frame, c.frame);
        EXPECT_EQ(panel->panel().frame(), c.frame);
        coordinator->close(c.kind);
    }
}

TEST_F(FlyoutAnchorsTest, ATaskbarPageOpensItsFlyoutWhereItsButtonAnchoredItLast) {
    const Rect button{{1400, 10}, {30, 30}};
    auto opened = [&](const std::shared_ptr<WebView>& requester) {
        EXPECT_TRUE(coordinator->open(WindowCase::quickSettings, requester).ok());
        return coordinator->window(WindowCase::quickSettings)->panel().frame();
    };
    // Taken before any anchor is known, this is the flyout's own place and the yardstick for the
    // later openings.
    const Rect corner = opened(page(1));
    const auto anchored = coordinator->flyouts().updateAnchor(WindowCase::quickSettings, button, std::nullopt, page(1));
    ASSERT_TRUE(anchored);
    // If the two places were equal, the comparisons below could not tell a remembered anchor from
    // a forgotten one.
    EXPECT_NE(corner, *anchored);
    coordinator->close(WindowCase::quickSettings);

    // The anchor outlives the close, and no second updateAnchor is needed when the same page asks
    // again.
    EXPECT_EQ(opened(page(1)), *anchored);
    coordinator->close(WindowCase::quickSettings);
    // Opened from elsewhere, no anchor follows: the flyout takes its own place.
    EXPECT_EQ(opened(nullptr), corner);
    coordinator->close(WindowCase::quickSettings);
    // Once the taskbars are laid out anew, the buttons may stand elsewhere.
    coordinator->relayoutWindows();
    EXPECT_EQ(opened(page(1)), corner);
}

TEST_F(FlyoutAnchorsTest, AnchorRemembersTheButtonForDismissal) {
    open(WindowCase::start);
    coordinator->flyouts().updateAnchor(WindowCase::start, {{600, 4}, {40, 40}}, std::nullopt, page(1));
    // Start remembers the button but not the frame it was given, while language below keeps both.
    // In the 48-point band the button's bottom is at 48 - 4 - 40 = 4, equal to its distance from
    // the top, so on display 1 the numbers read alike in page and screen coordinates.
    EXPECT_EQ(slot(WindowCase::start).buttonAnchorFrame, (Rect{{600, 4}, {40, 40}}));
    EXPECT_FALSE(slot(WindowCase::start).anchorFrame);

    open(WindowCase::language);
    auto frame =
        coordinator->flyouts().updateAnchor(WindowCase::language, {{1000, 4}, {40, 40}}, std::nullopt, page(1));
    EXPECT_EQ(slot(WindowCase::language).anchorFrame, frame);
    EXPECT_EQ(slot(WindowCase::language).buttonAnchorFrame, (Rect{{1000, 4}, {40, 40}}));
}

TEST_F(FlyoutAnchorsTest, AnchorIsRefusedForTheTaskbarAClosedFlyoutAndAPageInNoWindow) {
    // Kept to show that a refused anchor leaves the taskbar where it was.
    const Rect taskbarFrame = taskbar(1).frame();
    EXPECT_FALSE(coordinator->flyouts().updateAnchor(WindowCase::taskbar, {{0, 0}, {40, 40}}, std::nullopt, page(1)));
    EXPECT_EQ(taskbar(1).frame(), taskbarFrame);
    EXPECT_FALSE(coordinator->flyouts().updateAnchor(WindowCase::search, {{0, 0}, {40, 40}}, std::nullopt, page(1)));
    // With search now open, the two refusals that follow can come from the page alone: one is
    // null, the other sits in no panel and so gives no screen to measure from.
    open(WindowCase::search);
    EXPECT_FALSE(coordinator->flyouts().updateAnchor(WindowCase::search, {{0, 0}, {40, 40}}, std::nullopt, nullptr));
    auto loose = std::make_shared<sim::SimWebView>();
    EXPECT_FALSE(coordinator->flyouts().updateAnchor(WindowCase::search, {{0, 0}, {40, 40}}, std::nullopt, loose));
}

TEST_F(FlyoutAnchorsTest, DragNeedsAnEventAndAPanelThatCanBeMoved) {
    // This local hides the fixture's settings store for the rest of the test.
    auto settings = open(WindowCase::settings);
    auto& sim = dynamic_cast<sim::SimPanel&>(settings->panel());
    // Clears the current event, because a drag is started from the event being handled and has
    // nothing to pass on without one.
    mac.panels.setCurrentEvent(std::nullopt);
    EXPECT_FALSE(coordinator->startWindowDrag(WindowCase::settings, nullptr));
    // The press becomes the current event, and the panel is then expected to receive that same
    // event for its drag.
    mac.panels.postMouseEvent(EventType::leftMouseDown, settings->panel().frame().center());
    EXPECT_TRUE(coordinator->startWindowDrag(WindowCase::settings, nullptr));
    ASSERT_EQ(sim.dragEvents().size(), 1u);
    EXPECT_EQ(sim.dragEvents()[0].type, EventType::leftMouseDown);
    sim.setSupportsWindowDrag(false);
    EXPECT_FALSE(coordinator->startWindowDrag(WindowCase::settings, nullptr));
    // Search was not opened, so there is no panel to drag.
    EXPECT_FALSE(coordinator->startWindowDrag(WindowCase::search, nullptr));
}

TEST_F(FlyoutAnchorsTest, MinimisingTakesThePanelAwayAndRestoringBringsItBackKey) {
    auto settings = open(WindowCase::settings);
    EXPECT_TRUE(coordinator->setMinimized(WindowCase::settings, true, nullptr));
    EXPECT_TRUE(settings->panel().isMiniaturized());
    EXPECT_FALSE(settings->panel().isVisible());
    // Restoring does more than show the panel again: it also has to make it key, or typing would
    // go elsewhere.
    EXPECT_TRUE(coordinator->setMinimized(WindowCase::settings, false, nullptr));
    EXPECT_FALSE(settings->panel().isMiniaturized());
    EXPECT_TRUE(settings->panel().isKeyWindow());
    // Refused because no calendar is open, so there is nothing to minimise.
    EXPECT_FALSE(coordinator->setMinimized(WindowCase::calendar, true, nullptr));
}

TEST_F(FlyoutAnchorsTest, OverflowHeightIsCappedAndTakenByTheOverflowPopupOnly) {
    auto overflow = open(WindowCase::taskbarOverflow);
    EXPECT_EQ(overflow->panel().alphaValue(), 0) << "invisible until its page reports a height";
    auto popupPage = simWebView(overflow->panel());
    // The answer is the height really used, not the one asked for. With its bottom at 48 and a
    // height of 844 the popup ends at 892, 8 points below the top of the 900-point screen.
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().setTaskbarOverflowHeight(popupPage, 5000), 844);
    EXPECT_EQ(overflow->panel().frame().minY(), 48);
    EXPECT_EQ(overflow->panel().frame().height(), 844);
    EXPECT_EQ(overflow->panel().alphaValue(), 1);
    EXPECT_EQ(coordinator->taskbar().taskbarOverflowHeights(), (std::map<std::uint32_t, double>{{1, 844}}));

    // The taskbar's own page may report it as well; the taskbar keeps its frame.
    const Rect taskbarFrame = taskbar(1).frame();
    // The height goes to the popup on the asking page's display and not to the panel that holds
    // the page; resizing that one would stretch the taskbar.
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().setTaskbarOverflowHeight(page(1), 300), 300);
    EXPECT_EQ(taskbar(1).frame(), taskbarFrame);
    EXPECT_EQ(overflow->panel().frame().height(), 300);
    // Display 2 has its own entry, so this report is accepted and stored although no popup there
    // can take it.
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().setTaskbarOverflowHeight(page(2), 200), 200);
    EXPECT_EQ(overflow->panel().frame().height(), 300) << "the popup is on display 1";

    // Zero removes the display's entry rather than storing 0, and the entry of display 2 stays.
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().setTaskbarOverflowHeight(popupPage, 0), 0);
    EXPECT_EQ(coordinator->taskbar().taskbarOverflowHeights(), (std::map<std::uint32_t, double>{{2, 200}}));
}

TEST_F(FlyoutAnchorsTest, OverflowHeightDoesNotBuildAClosedTaskbarAgain) {
    auto overflow = open(WindowCase::taskbarOverflow);
    auto popupPage = simWebView(overflow->panel());
    // The popup outlives the taskbar here, so its page can still report a height. Applying it must
    // not lay out taskbars that the user has closed.
    coordinator->close(WindowCase::taskbar);
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().setTaskbarOverflowHeight(popupPage, 300), 300);
    EXPECT_TRUE(coordinator->taskbarWindows().empty());
}

TEST_F(FlyoutAnchorsTest, CentreOverflowIsKeptPerDisplayAndToldToTheOverflowPopupThere) {
    auto overflow = open(WindowCase::taskbarOverflow);
    auto popupPage = simWebView(overflow->panel());
    coordinator->flyouts().taskbarPopups().updateCenterOverflowIds({"b", "a"}, page(2));
    EXPECT_TRUE(events(*popupPage).empty()) << "the popup is on display 1";
    // Ids are stored under the asking page's display and sent to the popup when it stands there,
    // so this second update is the single one its page hears of.
    coordinator->flyouts().taskbarPopups().updateCenterOverflowIds({"x", "y"}, page(1));
    auto told = events(*popupPage);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "taskbar.centerOverflowChanged");
    EXPECT_EQ(told[0].second, (JSONValue::Object{{"ids", JSONValue::Array{"x", "y"}}}));
    // The order given by the page is kept, not sorted, and the update from display 1 has not
    // overwritten it.
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().centerOverflowIds(page(2)), (std::vector<std::string>{"b", "a"}));
    // A page in no window belongs to no display, which yields an empty list and not an error.
    EXPECT_TRUE(coordinator->flyouts().taskbarPopups().centerOverflowIds(std::make_shared<sim::SimWebView>()).empty());
}

TEST_F(FlyoutAnchorsTest, AppWindowTargetKeepsPositiveIdsAndIsClearedWhenThePopupCloses) {
    // Ids of zero or less are dropped and the rest keep their order: 3, 0, 7 becomes 3, 7.
    coordinator->flyouts().taskbarPopups().setTaskbarAppWindowsTarget("com.apple.Safari", std::vector<std::int64_t>{3, 0, 7});
    EXPECT_EQ(coordinator->flyouts().taskbarPopups().taskbarAppWindowsTargetWindowIds(), (std::vector<std::int64_t>{3, 7}));
    coordinator->flyouts().taskbarPopups().setTaskbarAppWindowsTarget("com.apple.Safari", std::vector<std::int64_t>{0, -1});
    // When filtering leaves nothing, the ids are absent instead of being an empty list.
    EXPECT_FALSE(coordinator->flyouts().taskbarPopups().taskbarAppWindowsTargetWindowIds());
    open(WindowCase::taskbarAppWindows);
    coordinator->close(WindowCase::taskbarAppWindows);
    EXPECT_FALSE(coordinator->flyouts().taskbarPopups().taskbarAppWindowsTargetBundleId());
}

}  // namespace
}  // namespace qvt
