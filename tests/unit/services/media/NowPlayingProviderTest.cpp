/*
 * Drives the provider against a simulated Mac, whose clock moves only when a test advances it, and
 * a scripted helper program. A snapshot is sought from the helper first and then from the players
 * through AppleScript. A command goes to the helper, then out as a media key, then to a player by
 * script, stopping once an effect is seen. Tests arrange the helper and the players, start a call,
 * advance the time and then look at the result, the posted keys, the requests and the scripts that
 * ran.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/SimMac.h"
#include "services/media/NowPlayingProvider.h"
#include "unit/services/media/ScriptedMediaHelper.h"

namespace qvt {
namespace {

using test::ScriptedMediaHelper;
constexpr const char* kSpotify = "com.spotify.client";
constexpr const char* kMusic = "com.apple.Music";

// The first track is current, at 12 s, so a single skip shows up as the title "Second" and the
// duration 190.
sim::SimPlayerState album(bool isPlaying = true) {
    return {{{"First", "Band", "Record", 215}, {"Second", "Band", "Record", 190}}, 0, 12, isPlaying, false};
}

class NowPlayingProviderTest : public ::testing::Test {
protected:
    // The players are installed but not running; a test launches the ones it needs. The helper
    // starts out answering with a pid and null info, which means it is reachable but knows of
    // nothing playing.
    NowPlayingProviderTest() {
        for (auto [name, id] : {std::pair{"Spotify", kSpotify}, std::pair{"Music", kMusic}})
            EXPECT_TRUE(mac.workspace.installApp({.name = name, .bundleIdentifier = id}));
        helper.pid = 812;
        helper.install(mac);
    }

    // Each call also replaces the icon cache held by the fixture, so a provider made later does
    // not share icons with the earlier one.
    std::shared_ptr<NowPlayingProvider> makeProvider(NowPlayingAutomation automation = NowPlayingAutomation::enabled) {
        icons = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
        return NowPlayingProvider::create({mac.runtime, mac.log, mac.children, mac.appleScript, mac.workspace,
                                           mac.bundles, mac.mediaKeys(), icons},
                                          {ScriptedMediaHelper::kPath, {}}, automation);
    }
    void launch(const char* id, sim::SimPlayerState state) {
        // A failed assertion leaves only this function, not the test that called it, so the test
        // goes on without the player.
        ASSERT_TRUE(mac.workspace.launchApp(id));
        mac.mediaPlayers.setPlayer(id, std::move(state));
    }
    // Runs the call to its answer; the answer never comes on the caller's turn.
    std::optional<NowPlayingResult> run(const std::function<void(NowPlayingProvider::Completion)>& call,
                                        double seconds = 2.0) {
        std::optional<NowPlayingResult> result;
        call([&](NowPlayingResult r) { result = std::move(r); });
        EXPECT_FALSE(result);
        mac.runtime.advance(seconds);
        return result;
    }
    std::optional<NowPlayingResult> snapshot() {
        return run([&](auto done) { provider->snapshot(std::move(done)); });
    }
    std::optional<NowPlayingResult> perform(NowPlayingCommand command,
                                            std::optional<NowPlayingSource> source = std::nullopt) {
        return run([&](auto done) { provider->perform(command, source, std::move(done)); });
    }
    int scriptsRun() const { return static_cast<int>(mac.appleScript.scriptsRun().size()); }

    sim::SimMac mac;
    ScriptedMediaHelper helper;
    std::shared_ptr<AppIconCache> icons;
    // Members are set up in the order they are declared, and making the provider uses the Mac and
    // assigns the icon cache, so this one has to stay last. It also runs before the constructor's
    // body, so the provider exists before the players and the helper program are installed.
    std::shared_ptr<NowPlayingProvider> provider = makeProvider();
};

TEST_F(NowPlayingProviderTest, ASnapshotComesFromTheHelperWithThePlayersApplication) {
    auto spotify = mac.workspace.launchApp(kSpotify);
    ASSERT_TRUE(spotify);
    // The dictionary below carries no application identifier, so the running application with this
    // pid is the only way to arrive at Spotify.
    helper.pid = spotify->processIdentifier;
    helper.info =
        JSONValue::Object{{"title", "Song"}, {"artist", "Band"}, {"playbackRate", 1}, {"duration", 200}};
    auto result = snapshot();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(result->snapshot->title, "Song");
    EXPECT_EQ(result->snapshot->source, NowPlayingSource::spotify);
    ASSERT_TRUE(result->snapshot->appInfo);
    EXPECT_EQ(result->snapshot->appInfo->name, "Spotify");
    // No script may run once the helper has answered with a title; the players are asked only when
    // it has nothing.
    EXPECT_EQ(scriptsRun(), 0);
    auto labels = mac.runtime.queueLabels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.nowPlaying"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.mediaRemoteSwiftHelper"),
              labels.end());
}

TEST_F(NowPlayingProviderTest, WithNothingFromTheHelperSpotifyThenMusicAreAsked) {
    // Spotify is installed but not running at this point, so it is passed over and Music answers.
    launch(kMusic, album());
    auto fromMusic = snapshot();
    ASSERT_TRUE(fromMusic);
    ASSERT_EQ(fromMusic->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(fromMusic->snapshot->source, NowPlayingSource::music);
    EXPECT_EQ(fromMusic->snapshot->title, "First");
    EXPECT_EQ(fromMusic->snapshot->durationSeconds, 215);
    EXPECT_EQ(fromMusic->snapshot->appInfo->bundleId, kMusic);

    // Spotify is paused while Music is still playing, which shows that the order is fixed and does
    // not favour the player that is playing.
    launch(kSpotify, album(false));
    auto fromSpotify = snapshot();
    ASSERT_TRUE(fromSpotify);
    EXPECT_EQ(fromSpotify->snapshot->source, NowPlayingSource::spotify) << "Spotify is asked first";
    EXPECT_FALSE(fromSpotify->snapshot->isPlaying);
    EXPECT_EQ(fromSpotify->snapshot->durationSeconds, 215) << "milliseconds read as seconds";
}

TEST_F(NowPlayingProviderTest, ASilentHelperDelaysTheAnswerByItsTimeoutOnly) {
    helper.isSilent = true;
    launch(kSpotify, album());
    std::optional<NowPlayingResult> result;
    // Called directly and not through the fixture's helper, which would advance 2 s at once and
    // hide when the answer came.
    provider->snapshot([&](NowPlayingResult r) { result = std::move(r); });
    // The limit is 0.35 s: at 0.34 s the provider is still waiting, and 0.01 s later it has given
    // up on the helper and asked Spotify.
    mac.runtime.advance(0.34);
    EXPECT_FALSE(result);
    mac.runtime.advance(0.01);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
}

struct ScriptOutcomeCase {
    const char* name;
    std::function<void(sim::SimMac&)> arrange;
    NowPlayingResult expected;
};

// The fixture already derives from the test base class, so only the parameter interface is added;
// deriving from TestWithParam would bring in that base a second time.
class NowPlayingScriptOutcomes : public NowPlayingProviderTest,
                                 public ::testing::WithParamInterface<ScriptOutcomeCase> {};

TEST_P(NowPlayingScriptOutcomes, AreAnsweredAsTheyCame) {
    // Each case starts from a playing Spotify and a helper without info, so the altered script
    // outcome alone decides the result.
    launch(kSpotify, album());
    GetParam().arrange(mac);
    EXPECT_EQ(snapshot(), GetParam().expected);
}

// An error without text gets a general message, so a failure is never blank. An answer of nothing
// but white space means nothing is playing, whereas five fields are a malformed answer and so a
// failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, NowPlayingScriptOutcomes,
    ::testing::Values(
        ScriptOutcomeCase{"AutomationDenied",
                          [](sim::SimMac& mac) {
                              mac.privacy.setAutomationConsent(kSpotify, sim::AutomationConsent::denied);
                          },
                          NowPlayingResult::denied()},
        ScriptOutcomeCase{
            "ScriptError",
            [](sim::SimMac& mac) { mac.appleScript.failWithError(-600, "Application isn't running."); },
            NowPlayingResult::failure("Application isn't running.")},
        ScriptOutcomeCase{"ErrorWithoutMessage",
                          [](sim::SimMac& mac) { mac.appleScript.failWithError(-2700, ""); },
                          NowPlayingResult::failure("AppleScript error")},
        ScriptOutcomeCase{"CompileFailure", [](sim::SimMac& mac) { mac.appleScript.failCompilation(true); },
                          NowPlayingResult::failure("Invalid AppleScript source")},
        ScriptOutcomeCase{"WhiteSpaceOnly",
                          [](sim::SimMac& mac) { mac.mediaPlayers.setScriptAnswer(kSpotify, " \n\t"); },
                          NowPlayingResult::nothing()},
        ScriptOutcomeCase{"FiveFields",
                          [](sim::SimMac& mac) {
                              // The literal is split after each separator because a hexadecimal
                              // escape takes in all hex digits that follow: "\x1fb" would be read
                              // as one escape and not as the separator and a "b".
                              mac.mediaPlayers.setScriptAnswer(kSpotify,
                                                               "a\x1f"
                                                               "b\x1f"
                                                               "c\x1f"
                                                               "1\x1f"
                                                               "2");
                          },
                          NowPlayingResult::failure("Malformed now playing payload")}),
    [](const auto& info) { return std::string(info.param.name); });

struct AutomationSwitchCase {
    const char* value;
    bool isEnabled;
};

class NowPlayingAutomationSwitch : public NowPlayingProviderTest,
                                   public ::testing::WithParamInterface<AutomationSwitchCase> {};

TEST_P(NowPlayingAutomationSwitch, OnlyTheText1SwitchesAutomationOff) {
    // Replaces the provider that the fixture made with automation enabled.
    provider = makeProvider(nowPlayingAutomationFor(GetParam().value));
    launch(kSpotify, album());
    EXPECT_EQ(provider->automationEnabled(), GetParam().isEnabled);
    auto result = snapshot();
    ASSERT_TRUE(result);
    // The helper knows of nothing, so the scripts are the only source left: with them the result
    // is a snapshot, without them it is empty and not a failure.
    EXPECT_EQ(result->kind,
              GetParam().isEnabled ? NowPlayingResult::Kind::snapshot : NowPlayingResult::Kind::empty);
    EXPECT_EQ(scriptsRun() > 0, GetParam().isEnabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, NowPlayingAutomationSwitch,
                         ::testing::Values(AutomationSwitchCase{"1", false},
                                           AutomationSwitchCase{"true", true},
                                           AutomationSwitchCase{"0", true}),
                         [](const auto& info) {
                             // Two of the cases are on, so the index is needed to keep the names
                             // apart: Off_0, On_1 and On_2.
                             return std::string(info.param.isEnabled ? "On_" : "Off_") +
                                    std::to_string(info.index);
                         });

TEST_F(NowPlayingProviderTest, NothingPlayingIsEmptyAndTheHelpersPidIsLoggedOnce) {
    EXPECT_EQ(snapshot(), NowPlayingResult::nothing());
    EXPECT_EQ(snapshot(), NowPlayingResult::nothing());
    auto entries = mac.log.entries();
    // Both snapshots end in the same state, and only the first of them may write the line.
    auto logged = std::count_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.message == "MediaRemote available but no snapshot (pid=812)";
    });
    EXPECT_EQ(logged, 1);
}

TEST_F(NowPlayingProviderTest, TheSameFailureIsLoggedOnceAndAgainAfterAnotherOne) {
    auto count = [&](const std::string& text) {
        auto entries = mac.log.entries();
        // Matches the start of the message only, because the line about a missing title goes on
        // with a summary of the entries.
        return std::count_if(entries.begin(), entries.end(),
                             [&](const auto& e) { return e.message.find(text) == 0; });
    };
    helper.pid.reset();
    helper.info = JSONValue::Object{};
    (void)snapshot();
    (void)snapshot();
    EXPECT_EQ(count("MediaRemote info is empty"), 1);
    // The failures come as empty, empty, missing title, empty. Only a repeat of the one just
    // before is left out, so the last empty one is logged again and the counts are 2 and 1.
    // Remembering every failure ever seen would give 1 and 1.
    helper.info = JSONValue::Object{{"artist", "Band"}};
    (void)snapshot();
    helper.info = JSONValue::Object{};
    (void)snapshot();
    EXPECT_EQ(count("MediaRemote missing title"), 1);
    EXPECT_EQ(count("MediaRemote info is empty"), 2);
}

TEST_F(NowPlayingProviderTest, ACommandTheHelperCarriesOutAnswersTheStateAfterIt) {
    helper.info = JSONValue::Object{{"title", "Song"}, {"playbackRate", 1}};
    // The helper calls this before it builds its answer, so the reply to the command already
    // carries the new rate of 0.
    helper.onCommand = [&](int command) {
        EXPECT_EQ(command, 3);
        (*helper.info)["playbackRate"] = 0;
    };
    auto result = perform(NowPlayingCommand::playPause);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_FALSE(result->snapshot->isPlaying);
    // One request reads the state before the command, and the reply to the command gives the state
    // after it. No third request is needed, and no media key is posted on top, which would toggle
    // playback a second time.
    EXPECT_EQ(helper.requestTypes(), (std::vector<std::string>{"nowPlaying", "command"}));
    EXPECT_TRUE(mac.mediaPlayers.postedKeys().empty());
}

TEST_F(NowPlayingProviderTest, WithoutTheHelperTheMediaKeyGoesOutAndThenThePlayerIsTold) {
    helper.isSilent = true;
    launch(kSpotify, album());
    // The key is still posted but changes nothing, so the new title can only come from the script.
    mac.mediaPlayers.setMediaKeysReachPlayers(false);
    auto result = perform(NowPlayingCommand::next);
    ASSERT_TRUE(result);
    EXPECT_EQ(mac.mediaPlayers.postedKeys(), (std::vector<MediaKey>{MediaKey::next}));
    ASSERT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(result->snapshot->title, "Second") << "told through AppleScript";
    EXPECT_EQ(mac.mediaPlayers.player(kSpotify)->current, 1u) << "skipped once";
}

TEST_F(NowPlayingProviderTest, AMediaKeyWhoseEffectTheHelperSeesIsTheAnswer) {
    launch(kMusic, album());
    // The helper reports Music as it is; the framework ignores the command itself.
    helper.readInfo = [&] {
        // The state is copied anew on each request, so a reading after the key shows the new
        // track. The copy also keeps the track referred to below alive until the answer is built.
        auto player = *mac.mediaPlayers.player(kMusic);
        const auto& track = player.tracks[player.current];
        return JSONValue::Object{
            {"title", track.title}, {"playbackRate", 1}, {"duration", track.durationSeconds}};
    };
    // The helper replies to the command with ok, but the title in that reply is still "First". The
    // provider goes by the state and not by the ok, so it posts the key and reads again, which is
    // the third request.
    auto result = perform(NowPlayingCommand::next);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(result->snapshot->title, "Second");
    EXPECT_EQ(mac.mediaPlayers.postedKeys(), (std::vector<MediaKey>{MediaKey::next}));
    EXPECT_EQ(scriptsRun(), 0);
    EXPECT_EQ(helper.requestTypes(), (std::vector<std::string>{"nowPlaying", "command", "nowPlaying"}));
}

TEST_F(NowPlayingProviderTest, NextWithoutSupportForItPostsNoKeyAndTellsThePlayer) {
    launch(kMusic, album());
    // This info stays the same throughout, so "Second" can only be Music's own answer. The info
    // also names no application, and the source passed with the command is what points to Music.
    helper.info = JSONValue::Object{{"title", "First"}, {"playbackRate", 1}, {"supportsNext", false}};
    auto result = perform(NowPlayingCommand::next, NowPlayingSource::music);
    ASSERT_TRUE(result);
    EXPECT_TRUE(mac.mediaPlayers.postedKeys().empty());
    ASSERT_EQ(result->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(result->snapshot->source, NowPlayingSource::music);
    EXPECT_EQ(result->snapshot->title, "Second");
}

// Helper, key and players all fail here: no player is running and the key cannot be posted. That
// is answered as empty, not as an error.
TEST_F(NowPlayingProviderTest, ACommandThatReachesNothingIsEmpty) {
    helper.isSilent = true;
    mac.mediaPlayers.failKeyPosting(true);
    EXPECT_EQ(perform(NowPlayingCommand::previous), NowPlayingResult::nothing());
}

TEST_F(NowPlayingProviderTest, ADeniedCommandIsPermissionDenied) {
    helper.isSilent = true;
    launch(kSpotify, album());
    // The key must have no effect, or the command would succeed before the script and its denied
    // permission came into play.
    mac.mediaPlayers.setMediaKeysReachPlayers(false);
    mac.privacy.setAutomationConsent(kSpotify, sim::AutomationConsent::denied);
    EXPECT_EQ(perform(NowPlayingCommand::playPause), NowPlayingResult::denied());
}

TEST_F(NowPlayingProviderTest, ACommandWaitsNoLongerThanTheHelpersTimeLimits) {
    helper.isSilent = true;
    mac.mediaPlayers.setMediaKeysReachPlayers(false);
    std::optional<NowPlayingResult> result;
    provider->perform(NowPlayingCommand::playPause, std::nullopt, [&](NowPlayingResult r) { result = r; });
    // The three waits add up to 1.0 s. At 0.999 s there is no answer yet and 0.001 s later there
    // is, so a silent helper cannot hold a command up for longer.
    mac.runtime.advance(0.2 + 0.45 + 0.35 - 0.001);
    EXPECT_FALSE(result);
    mac.runtime.advance(0.001);
    EXPECT_TRUE(result);
}

TEST_F(NowPlayingProviderTest, AReleasedProviderAnswersNothing) {
    helper.delay = 0.1;
    helper.info = JSONValue::Object{{"title", "Song"}};
    bool answered = false;
    provider->snapshot([&](NowPlayingResult) { answered = true; });
    // Lets the request get under way before the provider is released; the helper's answer is due
    // only after 0.1 s. The second advanced below runs past both that answer and the 0.35 s limit,
    // so neither may call back.
    mac.runtime.runUntilIdle();
    provider.reset();
    mac.runtime.advance(1.0);
    EXPECT_FALSE(answered);
}

// Neither player is launched, so being installed is enough. The system source stands for no single
// player and gives nothing, and neither does Music once it is uninstalled.
TEST_F(NowPlayingProviderTest, AppInfoForASourceNamesTheInstalledPlayer) {
    auto spotify = provider->appInfoForSource(NowPlayingSource::spotify);
    ASSERT_TRUE(spotify);
    EXPECT_EQ(spotify->bundleId, kSpotify);
    EXPECT_EQ(spotify->name, "Spotify");
    EXPECT_EQ(spotify->path, *mac.workspace.pathForApplication(kSpotify));
    EXPECT_FALSE(spotify->iconBase64.empty());
    EXPECT_FALSE(provider->appInfoForSource(NowPlayingSource::system));
    mac.workspace.uninstallApp(kMusic);
    EXPECT_FALSE(provider->appInfoForSource(NowPlayingSource::music));
}

}  // namespace
}  // namespace qvt
