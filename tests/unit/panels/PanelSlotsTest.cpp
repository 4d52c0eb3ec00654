#include <gtest/gtest.h>

#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

// The live registrations of the simulated Mac's panels: local and global monitors, resign-key
// observers.
struct Live {
    std::size_t local, global, observers;
    bool operator==(const Live&) const = default;
};

void PrintTo(const Live& live, std::ostream* out) {
    *out << "{local " << live.local << ", global " << live.global << ", observers " << live.observers << "}";
}

// Showing a flyout installs its own monitors and observer; the context menus' slots get theirs
// here, as showing a menu does. These tests check that the slots' owner removes them.
class PanelSlotsTest : public CoordinatorTest {
protected:
    void SetUp() override {
        CoordinatorTest::SetUp();
        mac.panels.setMouseLocation({700, 500});
        ASSERT_TRUE(coordinator->open(WindowCase::taskbar).ok());
    }

    void watch(PanelSlot& slot) {
        const EventMask mask = eventMask(EventType::leftMouseDown);
        slot.monitors.emplace_back(
            mac.panels, mac.panels.addLocalMonitor(mask, [](const Event& event) { return event; }));
        slot.monitors.emplace_back(mac.panels, mac.panels.addGlobalMonitor(mask, [](const Event&) {}));
        slot.resignKeyObserver = ScopedPanelObserver(
            mac.panels, mac.panels.addResignKeyObserver(slot.panel->platformPanel(), [] {}));
    }

    Live live() const {
        return {mac.panels.localMonitorCount(), mac.panels.globalMonitorCount(),
                mac.panels.resignObserverCount()};
    }
};

TEST_F(PanelSlotsTest, ClosingAFlyoutRemovesItsMonitorsAndObserverOnly) {
    ASSERT_TRUE(coordinator->open(WindowCase::search).ok());
    mac.runtime.runUntilIdle();  // search arms its monitors a turn after showing
    ASSERT_TRUE(coordinator->open(WindowCase::language).ok());
    FlyoutSlot& language = WindowCoordinatorProbe::flyout(*coordinator, WindowCase::language);
    language.anchorFrame = Rect{{1000, 48}, {320, 240}};
    language.buttonAnchorFrame = Rect{{1100, 4}, {40, 40}};
    ASSERT_EQ(live(), (Live{2, 2, 1}));

    coordinator->close(WindowCase::language);
    EXPECT_EQ(live(), (Live{1, 1, 0}));
    EXPECT_EQ(language.panel, nullptr);
    EXPECT_FALSE(language.anchorFrame);
    EXPECT_FALSE(language.buttonAnchorFrame);

    coordinator->close(WindowCase::search);
    EXPECT_EQ(live(), (Live{0, 0, 0}));
}

TEST_F(PanelSlotsTest, NotificationsKeepTheirMonitorsUntilTheClosingTransitionEnds) {
    ASSERT_TRUE(coordinator->open(WindowCase::notifications).ok());
    ASSERT_EQ(live(), (Live{1, 1, 1}));
    coordinator->close(WindowCase::notifications);
    mac.runtime.advance(0.31);
    EXPECT_EQ(live(), (Live{1, 1, 1}));
    mac.runtime.advance(0.01);
    EXPECT_EQ(live(), (Live{0, 0, 0}));
}

TEST_F(PanelSlotsTest, DestroyingTheCoordinatorRemovesEveryMonitorObserverAndPendingClose) {
    for (WindowCase kind : {WindowCase::start, WindowCase::quickSettings, WindowCase::tray,
                            WindowCase::notifications, WindowCase::taskbarAppWindows}) {
        ASSERT_TRUE(coordinator->open(kind).ok());
    }
    mac.runtime.advance(0.5);                       // every deferred monitor is armed
    coordinator->close(WindowCase::notifications);  // its order-out is still to come
    for (ContextMenuKind kind : {ContextMenuKind::trayMenu, ContextMenuKind::taskbarContextMenu}) {
        PanelSlot& menu = WindowCoordinatorProbe::contextMenu(*coordinator, kind);
        menu.panel = *coordinator->factory().makeWindow(WindowCase::tray, false);
        watch(menu);
    }
    ASSERT_GE(live().local, 6u);
    ASSERT_GE(live().observers, 3u);
    auto notifications = coordinator->window(WindowCase::notifications);

    coordinator.reset();
    EXPECT_EQ(live(), (Live{0, 0, 0}));
    mac.runtime.advance(1.0);                         // the pending close does not run any more
    EXPECT_TRUE(notifications->panel().isVisible());  // teardown orders nothing out
}

TEST_F(PanelSlotsTest, VisibleContextMenusKeepTheirDisplaysTaskbar) {
    PanelSlot& menu = WindowCoordinatorProbe::contextMenu(*coordinator, ContextMenuKind::taskbarContextMenu);
    menu.panel = *coordinator->factory().makeWindow(WindowCase::tray, false);
    menu.panel->panel().setFrame({{1600, 48}, {240, 209}}, true);
    EXPECT_TRUE(coordinator->flyoutDisplayIds().empty());  // made, not shown
    menu.panel->panel().orderFrontRegardless();
    EXPECT_EQ(coordinator->flyoutDisplayIds(), (std::set<std::uint32_t>{2}));
}

}  // namespace
}  // namespace qvt
