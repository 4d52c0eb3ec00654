/*
 * Checks the handles that own a registration, such as an event monitor or an observer, and remove
 * it when they are reset, replaced or destroyed. The simulated ports count what is registered, so
 * each step compares that count with the number of live handles. A registration must be removed
 * exactly once, whichever handle holds it last.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/Panels.h"
#include "platform/Screens.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimScreens.h"

namespace qvt {
namespace {

class ScopedTokenTest : public ::testing::Test {
protected:
    // The handle gets the port together with the token that port has just returned, since it needs
    // both to remove the monitor later.
    ScopedEventMonitor localMonitor() {
        return {mac.panels, mac.panels.addLocalMonitor(eventMask(EventType::leftMouseDown),
                                                       [](const Event& event) { return event; })};
    }
    std::size_t monitors() const { return mac.panels.localMonitorCount(); }

    sim::SimMac mac;
};

TEST_F(ScopedTokenTest, ResetAndDestructionRemoveTheRegistrationOnce) {
    {
        ScopedEventMonitor monitor = localMonitor();
        ASSERT_EQ(monitors(), 1u);
        EXPECT_TRUE(monitor.isActive());
        monitor.reset();
        EXPECT_EQ(monitors(), 0u);
        EXPECT_FALSE(monitor.isActive());
        monitor.reset();  // nothing left to remove
        // This one is never reset, so the zero after the block is the work of the destructor.
        ScopedEventMonitor kept = localMonitor();
        ASSERT_EQ(monitors(), 1u);
    }
    EXPECT_EQ(monitors(), 0u);

    ScopedEventMonitor empty;
    EXPECT_FALSE(empty.isActive());
}

TEST_F(ScopedTokenTest, MovingHandsTheRegistrationOnAndAssignmentDropsTheOldOne) {
    ScopedEventMonitor first = localMonitor();
    ScopedEventMonitor moved(std::move(first));
    EXPECT_FALSE(first.isActive());  // NOLINT: a moved-from handle is empty by contract
    // Resetting the emptied handle must not touch the registration, which now belongs to `moved`.
    first.reset();
    EXPECT_EQ(monitors(), 1u);

    std::vector<ScopedEventMonitor> held;
    held.push_back(std::move(moved));
    held.push_back(localMonitor());  // the vector grows and moves its handles
    EXPECT_EQ(monitors(), 2u);

    // The new monitor is registered before the assignment drops the old one, so the count goes
    // from 2 to 3 and back to 2.
    held[0] = localMonitor();  // the replaced registration goes, the new one stays
    EXPECT_EQ(monitors(), 2u);
    held.clear();
    EXPECT_EQ(monitors(), 0u);
}

TEST_F(ScopedTokenTest, ObserverHandlesRemoveFromTheirOwnPort) {
    auto panel = mac.panels.makePanel({.contentRect = {{0, 0}, {100, 100}}});
    ASSERT_TRUE(panel.ok());
    {
        // The two handles belong to different ports, and each port's count must return to zero.
        ScopedPanelObserver resign(mac.panels, mac.panels.addResignKeyObserver(*panel, [] {}));
        ScopedScreenObserver screens(mac.screens, mac.screens.addScreenParametersObserver([] {}));
        EXPECT_EQ(mac.panels.resignObserverCount(), 1u);
        EXPECT_EQ(mac.screens.observerCount(), 1u);
    }
    EXPECT_EQ(mac.panels.resignObserverCount(), 0u);
    EXPECT_EQ(mac.screens.observerCount(), 0u);
}

}  // namespace
}  // namespace qvt
