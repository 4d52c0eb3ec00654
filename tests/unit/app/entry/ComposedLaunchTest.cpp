// The shell launched with the real window coordinator and web-view host over the simulated Mac,
// put together by the same composition as the shipped shell.
#include <gtest/gtest.h>

#include "app/entry/AppComposition.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Splits composing from launching, so that a test can change settings in between. The Mac is
// declared before the application and is therefore destroyed after it, which keeps the simulated
// platform alive for as long as the application uses it.
class ComposedLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2),
                                sim::SimScreens::make(2, {{1440, 0}, {1920, 1080}}, 1)});
        mac.runtime.runUntilIdle();
    }

    // Both hooks write into this fixture: one lists the kind of each view that loads, the other
    // notes the coordinator when it is made.
    void compose() {
        app = AppComposition::create({
            .platform = mac.platform(),
            .onWebViewLoaded = [this](WindowCase kind,
                                      const std::shared_ptr<WebView>&) { loaded.push_back(kind); },
            .onCoordinatorMade = [this](const auto& made) { made_ = made; },
        });
    }

    // Composes only if the test has not done so, which keeps settings applied earlier. The
    // assertion returns from this helper alone, so the calling test goes on after a failure.
    void launch() {
        if (!app) compose();
        app->delegate().applicationDidFinishLaunching();
        ASSERT_TRUE(app->windowCoordinator());
    }

    // Gives one view per display, in the order of the coordinator's taskbar map. The cast holds
    // because the simulated platform makes the web views.
    std::vector<std::shared_ptr<sim::SimWebView>> taskbarViews() {
        std::vector<std::shared_ptr<sim::SimWebView>> views;
        for (const auto& [display, panel] : app->windowCoordinator()->taskbarWindows()) {
            views.push_back(
                std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel->panel())));
        }
        return views;
    }

    // Requires exactly one new response by the time the post returns, then hands back the newest.
    BridgeResponse post(sim::SimWebView& view, const std::string& json) {
        std::size_t before = test::responses(view).size();
        EXPECT_TRUE(view.postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, json));
        auto answers = test::responses(view);
        EXPECT_EQ(answers.size(), before + 1);
        return answers.back();
    }

    sim::SimMac mac;
    std::shared_ptr<AppComposition> app;
    std::vector<WindowCase> loaded;
    // Held weakly, so that the fixture does not keep the coordinator alive by itself.
    std::weak_ptr<WindowCoordinator> made_;
};

TEST_F(ComposedLaunch, TaskbarsOnEveryDisplayAnswerTheBridgeAndStartTheCoreServicesOnce) {
    // Granted before launch, so that the statuses sent when a page loads already report it.
    mac.privacy.grant(sim::PrivacyService::accessibility);
    launch();
    auto views = taskbarViews();
    ASSERT_EQ(views.size(), 2u);
    // Launching alone starts nothing; the core services wait for a taskbar page to finish loading.
    EXPECT_FALSE(app->services().didStartCoreServices());
    for (const auto& view : views) view->finishNavigation();
    EXPECT_TRUE(app->services().didStartCoreServices());
    // The program's own hooks see what the delegate saw, after it.
    EXPECT_EQ(loaded, (std::vector<WindowCase>{WindowCase::taskbar, WindowCase::taskbar}));
    EXPECT_EQ(made_.lock(), app->windowCoordinator());
    // Each page learnt the permission statuses when it loaded.
    auto permission = test::events(*views[0], "permission.changed");
    // One event arrives for each kind of permission, with accessibility first.
    ASSERT_EQ(permission.size(), kPermissionKindCount);
    EXPECT_EQ(permission[0].payload,
              (JSONValue::Object{{"permission", "accessibility"}, {"status", "granted"}}));

    BridgeResponse answer = post(*views[1], R"({"id":"s1","type":"settings.snapshot"})");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.id, "s1");
    EXPECT_EQ(app->windowCoordinator()->displayIdOfWebView(*views[0]), 1u);
    EXPECT_EQ(app->windowCoordinator()->displayIdOfWebView(*views[1]), 2u);
}

TEST_F(ComposedLaunch, ATaskbarSizeUpdateMovesThePanels) {
    launch();
    auto views = taskbarViews();
    for (const auto& view : views) view->finishNavigation();
    auto heights = [&] {
        std::vector<double> result;
        for (const auto& [display, panel] : app->windowCoordinator()->taskbarWindows()) {
            result.push_back(panel->panel().frame().height());
        }
        return result;
    };
    // The heights are read before the update and again right after its answer, with no queue run
    // in between, so the panels must have been resized within the request.
    auto before = heights();
    BridgeResponse answer =
        post(*views[0],
             R"({"id":"u1","type":"settings.update","payload":{"path":"taskbar.size","value":"large"}})");
    ASSERT_TRUE(answer.ok) << answer.error->message;
    auto after = heights();
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_GT(after[i], before[i]);
    // The second page did not send the update, yet it hears of it, and exactly once.
    EXPECT_EQ(test::events(*views[1], "settings.changed").size(), 1u);
}

TEST_F(ComposedLaunch, TheSecurityDialogComesToTheFrontWhenMiddleClickLacksAPermission) {
    compose();
    // Has to come before the launch, so that middle click is already on when the taskbar pages
    // load. This test grants no permission, which leaves the feature without what it needs.
    ASSERT_TRUE(app->settingsStore().applyUpdate("trackpad.middleClick.enabled", true));
    launch();
    // Counted after the launch and before the pages load, so that a rise can only come from what
    // loading sets off.
    int activations = mac.panels.activationCount();
    for (const auto& view : taskbarViews()) view->finishNavigation();
    WindowCoordinator::PanelRef dialog = app->windowCoordinator()->window(WindowCase::securityDialog);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->panel().isVisible());
    EXPECT_TRUE(dialog->panel().isKeyWindow());
    EXPECT_GT(mac.panels.activationCount(), activations);
    EXPECT_FALSE(app->windowCoordinator()->bringToFront(WindowCase::calendar)) << "no calendar is open";
}

}  // namespace
}  // namespace qvt
