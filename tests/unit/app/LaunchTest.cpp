/*
 * Runs the composed app against a simulated Mac and checks what launching, panel loads, settings
 * navigation, environment switches, icon rendering and the update check lead to. A test builds a
 * harness, prepares settings or services, calls `launch`, then moves simulated time or reports a
 * web view as loaded, and reads window openings, stored preferences or the events a view received.
 * Order matters: what is set before `launch` shapes the start, and delayed work happens only when
 * the runtime is advanced. Several tests destroy the app midway to show that pending work goes
 * with it.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimRuntime.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using Navigation = SettingsNavigator::SettingsNavigation;

// Bridge and window coordinator are absent until `launch` creates them, and later tests rely on
// that. The queue labels are compared as an ordered list, so adding a queue at launch, dropping
// one or creating them in another order fails here and the list must be updated with it.
TEST(Launch, OpensTheTaskbarAndTakesTheDockOverAsTheSettingsSay) {
    test::AppHarness harness;
    EXPECT_FALSE(harness.app->bridge());
    EXPECT_FALSE(harness.app->windowCoordinator());
    harness.launch();
    EXPECT_TRUE(harness.app->bridge());
    EXPECT_EQ(harness.mac.panels.applicationAppearance(), Appearance::aqua);
    EXPECT_TRUE(harness.isOpen(WindowCase::taskbar));
    // `isOpen` alone would also pass if the launch had opened the taskbar twice.
    EXPECT_EQ(harness.openings(WindowCase::taskbar), 1);
    EXPECT_EQ(*harness.dockPreferences().at("autohide").asBool(), true);
    EXPECT_EQ(*harness.dockPreferences().at("autohide-delay").asNumber(), 1000.0);
    // Only the icon cache, the calendar, the firewall tool, trackpad middle click, the taskbar's
    // window list, web search, the live application search, application activation and the overlap
    // guard work off the main queue so far; every other queue comes with its service (the
    // now-playing ones with the first media request, the window actions' with the first action, the
    // search indexes' with the first search).
    EXPECT_EQ(
        harness.mac.runtime.queueLabels(),
        (std::vector<std::string>{
            "com.quorvantile.macos.appicon.render", "com.quorvantile.macos.firewallStatus",
            "com.quorvantile.trackpad.middleclick", "com.quorvantile.macos.taskbarwindow.poll",
            "com.quorvantile.macos.taskbarwindow.bringToFront.stabilize", "com.quorvantile.macos.appActivate",
            "com.quorvantile.macos.calendar", "com.quorvantile.macos.search.web",
            "com.quorvantile.macos.search.apps.spotlight", "com.quorvantile.macos.taskbar.overlapguard"}));
    ASSERT_TRUE(harness.app->overlapGuard());
    EXPECT_TRUE(harness.app->overlapGuard()->isStarted());
}

TEST(Launch, WithHideDockOffARecordLeftByAnEarlierRunIsRestored) {
    test::AppHarness harness;
    harness.app->dockIntegrationController().apply(true);  // an earlier run took the Dock over
    // Stored before `launch`, because the launch decides from this setting whether to take the
    // Dock over or to undo an earlier takeover. Undoing has to clear both the override record and
    // the Dock preferences written with it.
    harness.storeSetting("dock.hideDockOnLaunch", false);
    harness.launch();
    EXPECT_FALSE(harness.app->dockIntegrationController().overrideState());
    EXPECT_TRUE(harness.dockPreferences().empty());
}

struct CalendarSwitchCase {
    const char* name;
    bool opens;
};

TEST(Launch, TheCalendarDebugSwitchOpensTheCalendarShortlyAfterLaunch) {
    // The "off" case runs the same steps, which shows that the opening comes from the switch and
    // not from the launch itself.
    for (const CalendarSwitchCase& c : std::vector<CalendarSwitchCase>{{"on", true}, {"off", false}}) {
        test::AppHarness harness({.opensCalendarAtLaunch = c.opens});
        harness.launch();
        // The delay is 0.4 seconds: at 0.39 the calendar is still closed in both cases, and the
        // next 0.01 reaches the mark.
        harness.mac.runtime.advance(0.39);
        EXPECT_FALSE(harness.isOpen(WindowCase::calendar)) << c.name;
        harness.mac.runtime.advance(0.01);
        EXPECT_TRUE(harness.isOpen(WindowCase::taskbar)) << c.name;
        EXPECT_EQ(harness.isInFront(WindowCase::calendar), c.opens) << c.name;
        EXPECT_EQ(harness.openings(WindowCase::calendar), c.opens ? 1 : 0) << c.name;
    }
}

TEST(Launch, TheDelayedCalendarOpeningDiesWithTheDelegate) {
    test::AppHarness harness({.opensCalendarAtLaunch = true});
    harness.launch();
    // Destroyed before the 0.4 seconds are over. The single taskbar opening is the one from the
    // launch, so the count also shows that the harness still records openings after the app is
    // gone.
    harness.app.reset();
    harness.mac.runtime.advance(1.0);
    EXPECT_EQ(harness.openings(WindowCase::taskbar), 1);
    EXPECT_EQ(harness.openings(WindowCase::calendar), 0);
}

// Neither the launch nor a load of the start panel starts the core services; a taskbar panel has
// to load. The second taskbar load stands for a further panel and must leave them started.
TEST(PanelLoads, TwoTaskbarPanelsStartTheCoreServicesOnce) {
    test::AppHarness harness;
    harness.launch();
    EXPECT_FALSE(harness.app->services().didStartCoreServices());
    harness.app->services().webViewDidLoad(WindowCase::start, harness.addWebView());
    EXPECT_FALSE(harness.app->services().didStartCoreServices());
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.addWebView());
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.addWebView());
    EXPECT_TRUE(harness.app->services().didStartCoreServices());
}

TEST(PanelLoads, TheAppWindowsPanelLearnsItsTargetOnEveryLoadWithNullsForWhatIsAbsent) {
    test::AppHarness harness;
    harness.launch();
    auto popup = harness.addWebView();
    // No target has been set yet, so this load must report both fields as null instead of leaving
    // them out or staying silent.
    harness.app->services().webViewDidLoad(WindowCase::taskbarAppWindows, popup);
    harness.panels().flyouts().taskbarPopups().setTaskbarAppWindowsTarget("com.apple.Safari",
                                                          std::vector<std::int64_t>{41, 7});
    harness.app->services().webViewDidLoad(WindowCase::taskbarAppWindows, popup);

    // Two loads give exactly two events: setting the target in between adds none here, and the
    // second load carries the new values.
    auto sent = test::events(*popup, "taskbar.appWindowsTargetChanged");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, (JSONValue::Object{{"bundleId", nullptr}, {"windowIds", nullptr}}));
    EXPECT_EQ(sent[1].payload,
              (JSONValue::Object{{"bundleId", "com.apple.Safari"}, {"windowIds", JSONValue::Array{41, 7}}}));
    EXPECT_TRUE(test::events(*harness.view).empty()) << "the target goes to the popup alone";
}

JSONValue::Object navigationPayload(const char* tab, const char* query, const char* anchor) {
    // A null pointer becomes a JSON null and its key stays, so an expected payload always has all
    // three keys. For example, ("tray", nullptr, nullptr) gives tab "tray" with a null query and a
    // null anchor.
    auto text = [](const char* value) { return value ? JSONValue(value) : JSONValue(nullptr); };
    return {{"tab", text(tab)}, {"query", text(query)}, {"anchor", text(anchor)}};
}

TEST(SettingsNavigation, ANavigationBeforeTheSettingsPanelWaitsForItAndTheLatestWins) {
    test::AppHarness harness;
    harness.launch();
    // Only one navigation can wait: the second call replaces this one, so "dock" never reaches the
    // panel.
    harness.app->settingsNavigator().sendSettingsNavigation({"dock", std::nullopt, std::nullopt});
    harness.app->settingsNavigator().sendSettingsNavigation({"taskbar", "auto hide", "autoHide"});
    EXPECT_TRUE(test::events(*harness.view).empty());

    auto settings = harness.addWebView();
    // The load is what hands the waiting navigation over; adding the web view alone does not.
    harness.app->services().webViewDidLoad(WindowCase::settings, settings);
    auto sent = test::events(*settings, "settings.navigate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, navigationPayload("taskbar", "auto hide", "autoHide"));

    // The panel reloads: the navigation was delivered and is not repeated.
    harness.app->services().webViewDidLoad(WindowCase::settings, settings);
    EXPECT_EQ(test::events(*settings, "settings.navigate").size(), 1u);

    // While the settings panel lives, navigations go straight to it.
    harness.app->settingsNavigator().sendSettingsNavigation({std::nullopt, "dock", std::nullopt});
    // Takes the last event, since the first navigation is still in the view's record.
    EXPECT_EQ(test::events(*settings, "settings.navigate").back().payload,
              navigationPayload(nullptr, "dock", nullptr));
}

TEST(SettingsNavigation, AGivenWebViewTakesPrecedenceAndAClosedSettingsPanelIsForgotten) {
    test::AppHarness harness;
    harness.launch();
    auto settings = harness.addWebView();
    harness.app->services().webViewDidLoad(WindowCase::settings, settings);
    auto other = harness.addWebView();
    // Passing a web view sends the navigation to that view even though a settings panel is loaded,
    // and the panel gets no copy.
    harness.app->settingsNavigator().sendSettingsNavigation({"about", std::nullopt, std::nullopt}, other);
    EXPECT_EQ(test::events(*other, "settings.navigate").size(), 1u);
    EXPECT_TRUE(test::events(*settings, "settings.navigate").empty());

    settings.reset();  // the settings flyout closed
    // With the old panel gone there is nobody to send to, so this navigation waits again and is
    // delivered when the reopened panel loads.
    harness.app->settingsNavigator().sendSettingsNavigation({"tray", std::nullopt, std::nullopt});
    auto reopened = harness.addWebView();
    harness.app->services().webViewDidLoad(WindowCase::settings, reopened);
    EXPECT_EQ(test::events(*reopened, "settings.navigate").at(0).payload,
              navigationPayload("tray", nullptr, nullptr));
}

// Before `launch` there is no bridge, and a navigation sent then is dropped. That differs from one
// sent after the launch but before the settings panel loads, which is kept.
TEST(SettingsNavigation, WithoutABridgeNothingIsSentOrKept) {
    test::AppHarness harness;
    harness.app->settingsNavigator().sendSettingsNavigation({"dock", std::nullopt, std::nullopt});
    harness.launch();
    auto settings = harness.addWebView();
    harness.app->services().webViewDidLoad(WindowCase::settings, settings);
    EXPECT_TRUE(test::events(*settings).empty());
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

struct SwitchCase {
    const char* name;
    // `nullopt` leaves the variables unset, which is a different case from setting them to an
    // empty string.
    std::optional<std::string> value;
    bool on;
};

TEST(EnvironmentSwitches, AreOnOnlyForExactly1AndReadOnce) {
    const std::vector<SwitchCase> cases = {
        {"1", "1", true},    {"true", "true", false}, {"0", "0", false},
        {"1 ", "1 ", false}, {"empty", "", false},    {"unset", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A fresh runtime for each case keeps a value set in one from reaching the next, which
        // matters most for "unset".
        sim::SimRuntime environment;
        if (c.value) {
            for (const char* name : {"QVT_EAGER_INDEXING", "QVT_DISABLE_NOW_PLAYING",
                                     "QVT_DEBUG_OPEN_CALENDAR", "QVT_WEB_SEARCH_ENDPOINT"})
                environment.setEnvironment(name, *c.value);
        }
        auto switches = AppComposition::Switches::fromEnvironment(environment);
        EXPECT_EQ(switches.isEagerIndexingEnabled, c.on) << c.name;
        // Inverted because the variable disables the feature: "1" turns now playing off, while
        // "true", "0" or no value leaves it on.
        EXPECT_EQ(switches.isNowPlayingEnabled, !c.on) << c.name;
        EXPECT_EQ(switches.opensCalendarAtLaunch, c.on) << c.name;
        // The endpoint is no switch but passes through as given, so "1 " keeps its space, and an
        // empty value stays distinct from an unset one.
        EXPECT_EQ(switches.webSearchEndpoint, c.value) << c.name;
    }

    // A composition made without a switch keeps it off whatever the environment says later.
    test::AppHarness harness;
    harness.mac.runtime.setEnvironment("QVT_DEBUG_OPEN_CALENDAR", "1");
    harness.launch();
    harness.mac.runtime.advance(1.0);
    EXPECT_EQ(harness.openings(WindowCase::calendar), 0) << "read once";
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

TEST(IconRefresh, ARenderedIconOnNoListSendsNothingAndALateRefreshDiesWithTheDelegate) {
    test::AppHarness harness;
    harness.launch();
    auto path = harness.mac.workspace.installApp(
        {.name = "Notes",
         .bundleIdentifier = "com.apple.Notes",
         .iconFile = "AppIcon",
         .resources = {{"AppIcon.icns", sim::SimImages::solidPNG(64, {200, 180, 40, 255})}}});
    ASSERT_TRUE(path);
    // The first request returns a placeholder at once and leaves the rendering to a queue. Running
    // the runtime until idle lets it finish, so the same request then gives a different image.
    std::string placeholder = harness.app->iconCache()->iconBase64(*path);
    harness.mac.runtime.runUntilIdle();
    EXPECT_NE(harness.app->iconCache()->iconBase64(*path), placeholder) << "the icon was rendered";
    // Waits out the debounce delay, as a refresh would be sent only after it. Without this step
    // the empty event list would prove nothing.
    harness.mac.runtime.advance(IconRefreshDebouncer::kDelay);
    EXPECT_TRUE(test::events(*harness.view).empty());

    // A render that lands while the delegate goes away refreshes nothing.
    harness.app->iconCache()->iconBase64(*path + "/../Notes.app");
    // The request just above uses a path string not asked for before, and the app is destroyed
    // before the runtime runs again. The view belongs to the harness and can still be read
    // afterwards.
    harness.app.reset();
    harness.mac.runtime.advance(1);
    EXPECT_TRUE(test::events(*harness.view).empty());
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

// Counts into an integer owned by the test, because the updater itself is handed over to the app
// and is out of the test's reach.
class CountingUpdater final : public Updater {
public:
    explicit CountingUpdater(int& checks) : checks_(checks) {}
    void checkForUpdatesInBackground() override { ++checks_; }

private:
    int& checks_;
};

struct UpdateCheckSetup {
    // Counts calls of the factory, while `checks` counts background checks, so a second updater
    // and a repeated check can be told apart.
    int made = 0;
    int checks = 0;
};

// The harness's composition again, this time with an updater that counts its background checks.
void giveUpdater(test::AppHarness& harness, UpdateCheckSetup& setup) {
    // Replaces the app the harness had built, so this has to run before `launch`; otherwise the
    // launched app would be thrown away.
    harness.app = AppComposition::create({
        .platform = harness.mac.platform(),
        .replyToApplicationShouldTerminate = [](bool) {},
        .makeUpdater = [&setup]() -> std::unique_ptr<Updater> {
            ++setup.made;
            return std::make_unique<CountingUpdater>(setup.checks);
        },
    });
    // These pointers led into the replaced app and must be set again, or the harness would use
    // destroyed objects.
    harness.settingsStore = &harness.app->settingsStore();
    harness.permissionCenter = &harness.app->permissionCenter();
}

struct UpdateCheckCase {
    const char* name;
    bool opensCalendar;
};

TEST(Launch, ChecksForUpdatesOnceInTheBackground10SecondsAfterLaunch) {
    for (const UpdateCheckCase& c :
         std::vector<UpdateCheckCase>{{"no calendar switch", false}, {"calendar switch on", true}}) {
        test::AppHarness harness({.opensCalendarAtLaunch = c.opensCalendar});
        UpdateCheckSetup setup;
        giveUpdater(harness, setup);
        harness.launch();
        // The updater already exists when `launch` returns; only its check waits.
        EXPECT_EQ(setup.made, 1) << c.name;
        // The two steps bracket the mark: no check at 9.99 seconds, one at 10.
        harness.mac.runtime.advance(9.99);
        EXPECT_EQ(setup.checks, 0) << c.name;
        harness.mac.runtime.advance(0.01);
        EXPECT_EQ(setup.checks, 1) << c.name;
        // Ten more minutes bring no second check, so the timer does not repeat.
        harness.mac.runtime.advance(600.0);
        EXPECT_EQ(setup.checks, 1) << c.name;
        EXPECT_EQ(setup.made, 1) << c.name;
    }
}

TEST(Launch, TheUpdateCheckDiesWithTheDelegate) {
    test::AppHarness harness;
    UpdateCheckSetup setup;
    giveUpdater(harness, setup);
    harness.launch();
    harness.mac.runtime.advance(5.0);
    // Halfway to the check, due at 10 seconds. The clock then runs on to 15, past that mark, and
    // the count must stay at zero.
    harness.app.reset();
    harness.mac.runtime.advance(10.0);
    EXPECT_EQ(setup.made, 1);
    EXPECT_EQ(setup.checks, 0);
}

}  // namespace
}  // namespace qvt
