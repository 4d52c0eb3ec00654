/*
 * Runs the adapter over a real window coordinator and a simulated Mac, and checks three things it
 * passes between them: which display a web view belongs to, whether a panel can be raised, and
 * whether a settings change reaches the panels. The base fixture supplies the coordinator and the
 * Mac, and each test drains the runtime after opening a panel before it looks at the result.
 */
#include <gtest/gtest.h>

#include "app/WindowCoordinatorAdapter.h"
#include "unit/panels/CoordinatorFixture.h"

namespace qvt {
namespace {

class WindowCoordinatorAdapterTest : public CoordinatorTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the adapter is built from its coordinator.
        CoordinatorTest::SetUp();
        adapter = std::make_shared<WindowCoordinatorAdapter>(coordinator, mac.panels, mac.log);
    }
    std::shared_ptr<WindowCoordinatorAdapter> adapter;
};

TEST_F(WindowCoordinatorAdapterTest, TellsTheDisplayOfEachTaskbarsWebView) {
    adapter->open(WindowCase::taskbar, nullptr);
    mac.runtime.runUntilIdle();
    for (std::uint32_t display : {1u, 2u}) {
        auto view = WindowCoordinator::firstWebView(taskbar(display));
        ASSERT_TRUE(view);
        EXPECT_EQ(adapter->displayIdOfWebView(*view), display);
    }
    sim::FakeWebView stranger;
    EXPECT_EQ(adapter->displayIdOfWebView(stranger), std::nullopt) << "a view in no panel is on no display";
}

TEST_F(WindowCoordinatorAdapterTest, BringsOnlyAnOpenPanelToTheFrontAndActivatesTheApplication) {
    EXPECT_FALSE(adapter->bringToFront(WindowCase::settings));
    EXPECT_FALSE(mac.panels.isActive());

    adapter->open(WindowCase::settings, nullptr);
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(adapter->bringToFront(WindowCase::settings));
    EXPECT_TRUE(mac.panels.isActive());
    auto panel = coordinator->window(WindowCase::settings);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->panel().isKeyWindow()) << "the settings window can become key, so it does";
}

TEST_F(WindowCoordinatorAdapterTest, SettingsChangesReachThePanels) {
    adapter->open(WindowCase::taskbar, nullptr);
    mac.runtime.runUntilIdle();
    double before = taskbar(1).frame().size.height;
    set("taskbar.size", "large");
    // The new size is compared only after this call, against a height taken under the old setting.
    adapter->relayoutWindows();
    EXPECT_GT(taskbar(1).frame().size.height, before);
}

}  // namespace
}  // namespace qvt
