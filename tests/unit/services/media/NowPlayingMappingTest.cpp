/*
 * Tests the functions that turn a MediaRemote dictionary or an AppleScript answer into a
 * now-playing result, and those that judge whether a command had an effect. They take values and
 * return values, so nothing here needs a simulated Mac or a running clock. Dictionary tests mostly
 * go through a helper that supplies a title, because without one there is no snapshot to look at.
 * Script tests build the separated text and compare the whole result, so a field that is wrongly
 * set also fails them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/media/NowPlayingMapping.h"

namespace qvt {
namespace {

// Handed in as the time of reading, and timestamps in the cases are offsets from it, so the
// results do not depend on when the tests run.
constexpr double kNow = 700'000'000.0;  // seconds since 2001

// Callers leave out the title, since this adds it to its own copy of the entries. If the mapping
// gives no snapshot, the expectation fails and an empty snapshot is returned, so the calling test
// still runs to its end without reading an empty optional.
NowPlayingSnapshot mapped(JSONValue::Object info, std::optional<std::int32_t> pid = std::nullopt,
                          NowPlayingAppLookup lookUp = nullptr) {
    info.emplace("title", "Song");
    auto result = snapshotFromMediaRemoteInfo(info, pid, kNow, lookUp);
    EXPECT_TRUE(result.snapshot);
    return result.snapshot.value_or(NowPlayingSnapshot{});
}

// The first two values sit on either side of the limit: the comparison is strict, so a rate of
// exactly 0.01 still counts as paused.
TEST(NowPlayingInfo, APlaybackRateAboveOneHundredthIsPlaying) {
    EXPECT_FALSE(mapped({{"playbackRate", 0.01}}).isPlaying);
    EXPECT_TRUE(mapped({{"playbackRate", 0.011}}).isPlaying);
    EXPECT_FALSE(mapped({}).isPlaying) << "no rate is a rate of 0";
}

// The name becomes part of the test's name, so it must be unique and hold no spaces. An expected
// value of nullopt means the position is unknown, which is a different answer from 0.
struct PositionCase {
    const char* name;
    JSONValue::Object info;
    std::optional<double> expected;
};

class NowPlayingPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(NowPlayingPosition, IsExtrapolatedToTheTimeOfReading) {
    // Exact equality works because the sums in the cases have no rounding, for example 10 + 0.5 *
    // 4 = 12.
    EXPECT_EQ(mapped(GetParam().info).positionSeconds, GetParam().expected);
}

// The position is the elapsed time plus the rate times the age of the timestamp. A timestamp 30 s
// ahead gives 1 - 30 = -29, and it is this sum that is held at 0; ignoring the negative age
// instead would give 1. The paused case has no rate, so its 3 s add nothing. When both spellings
// of the elapsed time are present, the raw key's 5 beats the short key's 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, NowPlayingPosition,
    ::testing::Values(
        PositionCase{
            "ThreeSecondsAgo", {{"elapsedTime", 10}, {"playbackRate", 1}, {"timestamp", kNow - 3}}, 13.0},
        PositionCase{"FutureTimestampClampsAtZero",
                     {{"elapsedTime", 1}, {"playbackRate", 1}, {"timestamp", kNow + 30}},
                     0.0},
        PositionCase{"NoTimestamp", {{"elapsedTime", 10}, {"playbackRate", 1}}, 10.0},
        PositionCase{"PausedIgnoresTheTimestamp", {{"elapsedTime", 10}, {"timestamp", kNow - 3}}, 10.0},
        PositionCase{
            "HalfSpeed", {{"elapsedTime", 10}, {"playbackRate", 0.5}, {"timestamp", kNow - 4}}, 12.0},
        PositionCase{"NoElapsedTime", {{"playbackRate", 1}, {"timestamp", kNow - 3}}, std::nullopt},
        PositionCase{
            "RawKeyFirst", {{"kMRMediaRemoteNowPlayingInfoElapsedTime", 5}, {"elapsedTime", 9}}, 5.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NowPlayingInfo, WithoutTitleOrWithoutEntriesThereIsNoSnapshotAndALineToLog) {
    auto empty = snapshotFromMediaRemoteInfo({}, std::nullopt, kNow, nullptr);
    EXPECT_FALSE(empty.snapshot);
    EXPECT_EQ(empty.failure, (NowPlayingLogLine{"info:empty", "MediaRemote info is empty"}));

    // An empty title counts as a missing one. The summary in the message still lists it, with the
    // entries sorted by key and the duration of 12.5 written as 12.500.
    auto untitled = snapshotFromMediaRemoteInfo({{"title", ""}, {"artist", "A"}, {"duration", 12.5}},
                                                std::nullopt, kNow, nullptr);
    EXPECT_FALSE(untitled.snapshot);
    EXPECT_EQ(untitled.failure,
              (NowPlayingLogLine{"missing:title",
                                 "MediaRemote missing title. summary=artist=A, duration=12.500, title="}));
}

// Without flags, a duration of 200 switches both directions on and an unknown duration leaves next
// off. A flag overrides that: " No " is read as false despite its spaces and capital, so next is
// off although the length is known.
TEST(NowPlayingInfo, NextAndPreviousFollowTheFlagsElseAKnownLength) {
    auto withLength = mapped({{"duration", 200}});
    EXPECT_TRUE(withLength.supportsNext);
    EXPECT_TRUE(withLength.supportsPrevious);
    auto live = mapped({});
    EXPECT_FALSE(live.supportsNext);
    auto flagged = mapped({{"duration", 200}, {"supportsNext", " No "}, {"supportsPrevious", 1}});
    EXPECT_FALSE(flagged.supportsNext);
    EXPECT_TRUE(flagged.supportsPrevious);
}

TEST(NowPlayingInfo, TheSourceAndAppComeFromTheLookUp) {
    NowPlayingAppInfo spotify{"com.spotify.client", "Spotify", "/Applications/Spotify.app", "icon"};
    std::optional<std::string> askedId;
    std::optional<std::int32_t> askedPid;
    // The look-up receives the identifier from the dictionary along with the pid. Its answer
    // deliberately names a different application, so the test can tell which of the two decides
    // the source.
    auto snapshot = mapped({{"bundleId", "org.videolan.vlc"}}, 31, [&](const auto& id, auto pid) {
        askedId = id;
        askedPid = pid;
        return std::optional(spotify);
    });
    EXPECT_EQ(askedId, "org.videolan.vlc");
    EXPECT_EQ(askedPid, 31);
    EXPECT_EQ(snapshot.source, NowPlayingSource::spotify) << "the running application's identifier wins";
    EXPECT_EQ(snapshot.appInfo, spotify);
    // With no look-up given, the source falls back to the dictionary's own identifier, and with no
    // identifier either it is the system.
    EXPECT_EQ(mapped({{"bundleId", "com.apple.Music"}}).source, NowPlayingSource::music);
    EXPECT_EQ(mapped({}).source, NowPlayingSource::system);
}

TEST(NowPlayingInfo, TheDebugLineNamesWhatWasRead) {
    auto result = snapshotFromMediaRemoteInfo({{"title", "Song"}, {"artist", "Band"}, {"playbackRate", 1}}, 5,
                                              kNow, nullptr);
    ASSERT_TRUE(result.debug);
    // A missing value leaves its place empty in the signature but is written as nil in the
    // message. The pid of 5 appears only in the message, so a change of pid alone does not make a
    // new signature.
    EXPECT_EQ(result.debug->signature, "Song|Band||true|");
    EXPECT_EQ(result.debug->message,
              "MediaRemote snapshot title=Song artist=Band album=nil rate=1 duration=nil elapsed=nil pid=5 "
              "bundleId=nil");
}

struct BoolCase {
    JSONValue value;
    std::optional<bool> expected;
};

// A number other than 0 is true, and words are compared without regard to case or surrounding
// spaces. Unknown words and null give nullopt instead of false, which lets a caller tell "not
// stated" from "no".
TEST(NowPlayingInfo, ReadBoolAcceptsBoolsNumbersAndWords) {
    std::vector<BoolCase> cases{{true, true},
                                {0, false},
                                {2, true},
                                {" Yes ", true},
                                {"1", true},
                                {"no", false},
                                {"FALSE", false},
                                {"maybe", std::nullopt},
                                {nullptr, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(readBool(c.value), c.expected) << *c.value.encode();
}

// Whole numbers are written plainly and fractions with three decimals. A nested container is
// reduced to the name of its type, so its contents stay out of the text.
TEST(NowPlayingInfo, SummarySortsEntriesAndNamesOtherTypes) {
    EXPECT_EQ(infoSummary({{"b", 2}, {"a", 1.25}, {"c", JSONValue::Array{}}, {"d", JSONValue::Object{}}}),
              "a=1.250, b=2, c=Array, d=Dictionary");
}

struct PayloadCase {
    const char* name;
    NowPlayingSource source;
    std::string answer;
    NowPlayingResult expected;
};

// Builds the snapshot expected from a script answer. Next and previous follow from a duration
// above 0, so an unknown duration expects both to be off.
NowPlayingSnapshot scripted(NowPlayingSource source, std::optional<double> duration,
                            std::optional<double> position, bool isPlaying) {
    NowPlayingSnapshot s;
    s.source = source;
    s.title = "Song";
    s.artist = "Band";
    s.durationSeconds = duration;
    s.positionSeconds = position;
    s.isPlaying = isPlaying;
    s.supportsNext = s.supportsPrevious = duration && *duration > 0;
    return s;
}

std::string fields(std::initializer_list<const char*> parts) {
    std::string text;
    // A flag is used instead of testing whether the text is still empty, because an empty first
    // part must also be followed by its separator or the later fields would move up by one.
    bool isFirst = true;
    for (const char* part : parts) {
        if (!isFirst) text += '\x1f';
        text += part;
        isFirst = false;
    }
    return text;
}

class AppleScriptPayloads : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(AppleScriptPayloads, AreReadFieldByField) {
    const auto& c = GetParam();
    EXPECT_EQ(parseAppleScriptPayload(c.source, c.answer, std::nullopt), c.expected);
}

// For Spotify a duration above 1000 is taken as milliseconds, so 1001 becomes 1.001 s while 1000
// stays 1000 s; for Music 1001 stays in seconds. A number that cannot be read leaves only that
// value unknown, but five fields instead of six fail the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppleScriptPayloads,
    ::testing::Values(
        PayloadCase{"SpotifyMillisecondsAbove1000", NowPlayingSource::spotify,
                    fields({"Song", "Band", "", "1001", "0.5", "playing"}),
                    NowPlayingResult::ofSnapshot(scripted(NowPlayingSource::spotify, 1.001, 0.5, true))},
        PayloadCase{"Spotify1000StaysSeconds", NowPlayingSource::spotify,
                    fields({"Song", "Band", "", "1000", "0.5", "paused"}),
                    NowPlayingResult::ofSnapshot(scripted(NowPlayingSource::spotify, 1000, 0.5, false))},
        PayloadCase{
            "MusicSeconds", NowPlayingSource::music, fields({"Song", "Band", "", "1001", "x", "Playing"}),
            NowPlayingResult::ofSnapshot(scripted(NowPlayingSource::music, 1001, std::nullopt, true))},
        PayloadCase{"UnreadableDuration", NowPlayingSource::music,
                    fields({"Song", "Band", "", "", "3", "paused"}),
                    NowPlayingResult::ofSnapshot(scripted(NowPlayingSource::music, std::nullopt, 3, false))},
        PayloadCase{"FiveFields", NowPlayingSource::music, fields({"Song", "Band", "", "1", "2"}),
                    NowPlayingResult::failure("Malformed now playing payload")}),
    [](const auto& info) { return std::string(info.param.name); });

NowPlayingSnapshot at(std::string title, std::optional<double> position,
                      std::optional<std::string> artist = "Band") {
    NowPlayingSnapshot s;
    s.title = std::move(title);
    s.artist = std::move(artist);
    s.positionSeconds = position;
    return s;
}

// Only the playing state matters here: title and position are equal in both snapshots.
TEST(CommandTookEffect, PlayPauseFlipsThePlayingState) {
    auto playing = at("Song", 1);
    playing.isPlaying = true;
    EXPECT_TRUE(commandTookEffect(NowPlayingCommand::playPause, playing, at("Song", 1)));
    EXPECT_FALSE(commandTookEffect(NowPlayingCommand::playPause, playing, playing));
}

// A track counts as changed when its title or artist differs. Otherwise the position must fall by
// more than 2 s: 10 to 7.5 is 2.5 and counts, 10 to 8.0 is exactly 2.0 and does not. If the
// earlier position is unknown, there is no distance to measure and the answer is false.
TEST(CommandTookEffect, TrackCommandsChangeTheTrackOrGoBackMoreThanTwoSeconds) {
    using C = NowPlayingCommand;
    EXPECT_TRUE(commandTookEffect(C::next, at("One", 10), at("Two", 10)));
    EXPECT_TRUE(commandTookEffect(C::next, at("One", 10), at("One", 10, std::nullopt))) << "artist gone";
    EXPECT_FALSE(commandTookEffect(C::next, at("One", 10), at("One", 8.0))) << "2.0 s back does not count";
    EXPECT_TRUE(commandTookEffect(C::previous, at("One", 10), at("One", 7.5)));
    EXPECT_FALSE(commandTookEffect(C::previous, at("One", std::nullopt), at("One", 0)));
}

// Raw values are matched with their case, so "Music" is unknown although "music" is not. The
// number 3 is also what the provider's play/pause test expects the helper to receive.
TEST(NowPlayingValues, RawValuesRoundTripAndUnknownTextGivesNothing) {
    EXPECT_EQ(nowPlayingSourceFromRawValue("music"), NowPlayingSource::music);
    EXPECT_EQ(nowPlayingSourceFromRawValue("Music"), std::nullopt);
    EXPECT_EQ(nowPlayingCommandFromRawValue("previous"), NowPlayingCommand::previous);
    EXPECT_EQ(nowPlayingCommandFromRawValue("stop"), std::nullopt);
    EXPECT_EQ(mediaRemoteNumber(NowPlayingCommand::playPause), 3);
    EXPECT_EQ(mediaRemoteNumber(NowPlayingCommand::previous), 5);
}

}  // namespace
}  // namespace qvt
