/*
 * Checks the media, calendar and input source requests of a shell that runs on a simulated Mac. A
 * test first arranges the simulated system or the scripted media helper, then launches, sends a
 * request and compares the reply or the events the view received. Launching is left to the test,
 * since much of what it arranges must be there when the shell starts. Changes made in the
 * simulated system itself reach the views only after the runtime has been run.
 */
#include <gtest/gtest.h>

#include "services/media/MediaRemoteSwiftHelper.h"
#include "unit/app/AppTestSupport.h"
#include "unit/services/media/ScriptedMediaHelper.h"

namespace qvt {
namespace {

using test::AppHarness;

class ServiceRequestsTest : public ::testing::Test {
protected:
    // The switches are taken by the constructor because the harness needs them when it is built; a
    // derived fixture can pass its own. The helper is installed here, ahead of any launch.
    explicit ServiceRequestsTest(AppComposition::Switches switches = {}) : harness(std::move(switches)) {
        // The path is worked out from the main bundle with the media service's own function, so
        // the scripted helper stands where that function says the real one is.
        helper.path = mediaHelperProgram(harness.mac.bundles.mainBundle().path).executablePath;
        helper.info = JSONValue::Object{{"title", "Song"}, {"artist", "Band"}, {"playbackRate", 1}};
        helper.install(harness.mac);
    }
    void launch() { harness.launch(); }

    AppHarness harness;
    test::ScriptedMediaHelper helper;
};

TEST_F(ServiceRequestsTest, NowPlayingAnswersWhatTheHelperReadsOnceItHasRead) {
    launch();
    auto response = harness.send("media.nowPlaying", std::nullopt);
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("available"), JSONValue(true));
    EXPECT_EQ(response.result->at("title"), JSONValue("Song"));
    EXPECT_EQ(response.result->at("source"), JSONValue("system"));
    // The scripted info names no application, and the reply says so with an explicit null rather
    // than by leaving the key out.
    EXPECT_EQ(response.result->at("app"), JSONValue(nullptr));
}

TEST_F(ServiceRequestsTest, NothingPlayingIsTheUnavailablePayload) {
    // The helper stays installed but has nothing to report. That is a successful answer with
    // available false, not an error.
    helper.info.reset();
    launch();
    auto response = harness.send("media.nowPlaying", std::nullopt);
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("available"), JSONValue(false));
    EXPECT_EQ(response.result->at("title"), JSONValue(nullptr));
}

class SwitchedOffServiceRequestsTest : public ServiceRequestsTest {
protected:
    SwitchedOffServiceRequestsTest() : ServiceRequestsTest({.isNowPlayingEnabled = false}) {}
};

TEST_F(SwitchedOffServiceRequestsTest, SwitchedOffTheMediaRequestsAnswerUnavailableWithoutReadingAnything) {
    launch();
    // The payload has no command, which is refused as "Missing command" when the service is on.
    // Here it succeeds as unavailable, so the switch is decided before the payload is checked.
    auto response = harness.send("media.command", JSONValue::Object{});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("available"), JSONValue(false));
    // An empty list proves that the helper was never asked, which the reply alone could not show.
    EXPECT_TRUE(helper.requests.empty());
}

TEST_F(ServiceRequestsTest, ACommandNeedsOneOfTheThreeNamesAndIgnoresAMisspeltSource) {
    launch();
    // "pause" is a string but not an accepted name, and it gets the same error as a command that
    // is absent.
    auto bad = harness.send("media.command", JSONValue::Object{{"command", "pause"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, (BridgeError{"invalid_payload", "Missing command"}));
    // The scripted player stops when the command arrives. The reply then has isPlaying false, so
    // it must come from a reading made after the command and not from the rate of 1 set by the
    // fixture.
    helper.onCommand = [&](int) { (*helper.info)["playbackRate"] = 0; };
    auto done =
        harness.send("media.command", JSONValue::Object{{"command", "playPause"}, {"source", "Spotify"}});
    ASSERT_TRUE(done.ok);
    EXPECT_EQ(done.result->at("isPlaying"), JSONValue(false));
}

TEST_F(ServiceRequestsTest, RefusedAutomationIsAnsweredAsSuch) {
    // With nothing to report from the helper, the answer depends on the running player, which may
    // not be automated. The refusal must come through as its own error instead of the plain
    // unavailable payload.
    helper.info.reset();
    ASSERT_TRUE(
        harness.mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client"}));
    ASSERT_TRUE(harness.mac.workspace.launchApp("com.spotify.client"));
    harness.mac.mediaPlayers.setPlayer("com.spotify.client",
                                       {{{"Song", "Band", "Album", 200}}, 0, 0, true, false});
    harness.mac.privacy.setAutomationConsent("com.spotify.client", sim::AutomationConsent::denied);
    launch();
    auto response = harness.send("media.nowPlaying", std::nullopt);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, (BridgeError{"automation_denied", "Automation permission required"}));
    // This failure carries a result as well as an error, so the page can tell which permission to
    // ask for.
    EXPECT_EQ(response.result, (JSONValue::Object{{"permission", "automation"}}));
}

TEST_F(ServiceRequestsTest, CalendarEventsNeedARangeAndAccess) {
    launch();
    // Two ways to have no usable range: 5 to 5 is empty because the end must lie after the start,
    // and "1" is a string where a number is needed.
    for (const auto& payload :
         {JSONValue::Object{{"start", 5}, {"end", 5}}, JSONValue::Object{{"start", "1"}, {"end", 9}}}) {
        auto response = harness.send("calendar.events", payload);
        EXPECT_EQ(response.error, (BridgeError{"invalid_payload", "Missing date range"}));
    }
    harness.mac.privacy.setCalendarAuthorization(CalendarAuthorization::denied);
    auto denied = harness.send("calendar.events", JSONValue::Object{{"start", 0}, {"end", 1000}});
    ASSERT_TRUE(denied.ok);
    // Denied access is a successful reply with a status and an empty list, unlike a bad range,
    // which is an error.
    EXPECT_EQ(*denied.result, (JSONValue::Object{{"status", "denied"}, {"events", JSONValue::Array{}}}));
}

TEST_F(ServiceRequestsTest, CalendarEventsAreSentWithMillisecondDates) {
    harness.mac.privacy.setCalendarAuthorization(CalendarAuthorization::fullAccess);
    EventCalendar work{"work", "Work", CalendarColor{RGBComponents{1, 0, 0}}};
    harness.mac.calendar.setCalendars({work});
    // The simulated calendar counts in seconds and the bridge in milliseconds: the start
    // 1735689600 must come back as 1735689600000. The event lasts 3600 seconds, one hour.
    harness.mac.calendar.setEvents({{"E1", "New year", 1735689600, 1735693200, false, std::nullopt, work}});
    launch();
    // The requested range, in milliseconds, reaches from one day before the start of the event to
    // one day after it, so the event lies well inside.
    auto response = harness.send("calendar.events",
                                 JSONValue::Object{{"start", 1735603200000.0}, {"end", 1735776000000.0}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("status"), JSONValue("granted"));
    const auto& events = *response.result->at("events").asArray();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*events[0].find("start"), JSONValue(1735689600000.0));
    // The components 1, 0, 0 become the bytes FF, 00, 00.
    EXPECT_EQ(*events[0].find("calendarColor"), JSONValue("#FF0000"));
}

TEST_F(ServiceRequestsTest, TheCalendarPanelHearsOfChangesOnceItHasLoaded) {
    launch();
    // This midnight passes before the calendar panel has loaded, so no event may reach the view
    // even after the runtime has run.
    harness.mac.calendar.passMidnight();
    harness.mac.runtime.runUntilIdle();
    EXPECT_TRUE(test::events(*harness.view, "calendar.eventsChanged").empty());
    harness.app->services().webViewDidLoad(WindowCase::calendar, harness.view);
    // The panel reports its loading twice on purpose. The single event expected below shows that a
    // second load does not add a second announcement per change.
    harness.app->services().webViewDidLoad(WindowCase::calendar, harness.view);
    harness.mac.calendar.passMidnight();
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(test::events(*harness.view, "calendar.eventsChanged").size(), 1u);
}

TEST_F(ServiceRequestsTest, SelectingASourceSwitchesAndTellsEveryView) {
    harness.mac.inputSources.setSources({{"com.apple.keylayout.US", "U.S.", true, {"en"}},
                                         {"com.apple.keylayout.German", "German", true, {"de"}}});
    // Starting from the U.S. layout makes the later choice of German a real switch.
    harness.mac.inputSources.setCurrent("com.apple.keylayout.US");
    launch();
    // An id that is not a string is a faulty payload, while a well-formed id that is not among the
    // sources fails at the selection. Neither may announce a change.
    auto missing = harness.send("language.select", JSONValue::Object{{"id", 3}});
    EXPECT_EQ(missing.error, (BridgeError{"invalid_payload", "Missing id"}));
    auto unknown = harness.send("language.select", JSONValue::Object{{"id", "com.apple.keylayout.Dvorak"}});
    EXPECT_EQ(unknown.error, (BridgeError{"selection_failed", "Unable to select input source"}));
    EXPECT_TRUE(test::events(*harness.view, "language.sourcesChanged").empty());

    auto selected = harness.send("language.select", JSONValue::Object{{"id", "com.apple.keylayout.German"}});
    ASSERT_TRUE(selected.ok);
    EXPECT_EQ(selected.result->at("currentId"), JSONValue("com.apple.keylayout.German"));
    auto changed = test::events(*harness.view, "language.sourcesChanged");
    ASSERT_EQ(changed.size(), 1u);
    // The event and the reply carry the same payload, and a fresh "language.sources" request gives
    // it again, so a page may use whichever it gets first.
    EXPECT_EQ(changed[0].payload, selected.result);
    EXPECT_EQ(harness.send("language.sources", std::nullopt).result, selected.result);
}

TEST_F(ServiceRequestsTest, TheLanguageIndicatorFollowsSwitchesMadeElsewhereOnceTheTaskbarHasLoaded) {
    harness.mac.inputSources.setSources({{"com.apple.keylayout.US", "U.S.", true, {"en"}},
                                         {"com.apple.keylayout.German", "German", true, {"de"}}});
    launch();
    harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.view);
    // The switch is made in the simulated system and not through a request, so the shell can learn
    // of it only by watching. The taskbar has to be loaded first, and the event arrives when the
    // runtime runs.
    harness.mac.inputSources.setCurrent("com.apple.keylayout.German");
    harness.mac.runtime.runUntilIdle();
    auto changed = test::events(*harness.view, "language.sourcesChanged");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].payload->at("currentId"), JSONValue("com.apple.keylayout.German"));
}

}  // namespace
}  // namespace qvt
