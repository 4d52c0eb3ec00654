/*
 * Compares the JSON objects built for now playing, calendar events and input sources with literal
 * JSON. The expected text is decoded first, so its layout does not matter, but an added, missing
 * or differently typed value fails the comparison. Throughout, a value that is not known is
 * expected as an explicit null and not as an absent key.
 */
#include <gtest/gtest.h>

#include "services/media/NowPlayingPayload.h"

namespace qvt {
namespace {

// Text that does not decode is reported together with the text itself, and an empty object is
// returned so that the comparison fails instead of an empty optional being read.
JSONValue::Object decoded(const char* text) {
    auto object = JSONValue::decodeObject(text);
    EXPECT_TRUE(object) << text;
    return object ? *object : JSONValue::Object{};
}

TEST(NowPlayingPayload, CarriesTheTwelveKeysWithNullForWhatIsUnknown) {
    NowPlayingSnapshot snapshot;
    snapshot.source = NowPlayingSource::music;
    snapshot.title = "Song";
    snapshot.durationSeconds = 215;
    snapshot.isPlaying = true;
    snapshot.supportsNext = true;
    snapshot.artworkBase64 = "iVBOR";
    // Image data with an empty type keeps the artwork object and makes only its mimeType null.
    snapshot.artworkMimeType = "";
    NowPlayingAppInfo music{"com.apple.Music", "Music", "/System/Applications/Music.app", "ICON"};
    // The snapshot names no application of its own yet, so the one passed as the second argument
    // fills the "app" entry.
    EXPECT_EQ(nowPlayingPayload(snapshot, music), decoded(R"({
        "available": true, "source": "music", "title": "Song", "artist": null, "album": null,
        "durationSeconds": 215, "positionSeconds": null, "isPlaying": true, "supportsNext": true,
        "supportsPrevious": false, "artwork": {"base64": "iVBOR", "mimeType": null},
        "app": {"bundleId": "com.apple.Music", "name": "Music", "path": "/System/Applications/Music.app", "icon": "ICON"}})"));

    // Empty image data removes the artwork object as a whole, unlike the empty type above.
    snapshot.artworkBase64 = "";
    snapshot.appInfo = NowPlayingAppInfo{"org.videolan.vlc", "VLC", "/Applications/VLC.app", "V"};
    auto payload = nowPlayingPayload(snapshot, music);
    EXPECT_EQ(payload.at("artwork"), JSONValue(nullptr)) << "empty artwork is none";
    EXPECT_EQ(*payload.at("app").find("name")->asString(), "VLC") << "the snapshot's own application wins";
    // With no application from either place, "app" is null and not an object full of nulls.
    EXPECT_EQ(nowPlayingPayload(NowPlayingSnapshot{}, std::nullopt).at("app"), JSONValue(nullptr));
}

TEST(NowPlayingPayload, TheUnavailableFormHasEveryKeyNull) {
    auto payload = unavailableNowPlayingPayload();
    // The size is checked first because the loop below would also pass on an object that lacks
    // keys.
    EXPECT_EQ(payload.size(), 12u);
    EXPECT_EQ(payload.at("available"), JSONValue(false));
    for (const auto& [key, value] : payload)
        if (key != "available") EXPECT_TRUE(value.isNull()) << key;
}

// Seconds are multiplied by 1000 and the fraction is kept: 1,800,000,000.5 s becomes
// 1,800,000,000,500 ms. Rounding to whole seconds first would lose the 500.
TEST(CalendarEventPayload, GivesDatesInMillisecondsSince1970) {
    CalendarEvent event{"E1",         "Stand-up", 1'800'000'000.5, 1'800'000'900, false,
                        std::nullopt, "Work",     "#FF0000",       false};
    EXPECT_EQ(calendarEventPayload(event), decoded(R"({
        "id": "E1", "title": "Stand-up", "start": 1800000000500, "end": 1800000900000, "isAllDay": false,
        "location": null, "calendarTitle": "Work", "calendarColor": "#FF0000", "isDeclined": false})"));
}

// The two sources are not in alphabetical order, so sorting them by name or identifier would fail.
// The second one has neither detail, and both keys must still be there as null.
TEST(LanguageSourcesPayload, ListsTheSourcesInOrderWithTheCurrentId) {
    LanguageInputSourceSnapshot snapshot{
        {{"com.apple.keylayout.US", "English", "U.S.", "EN", "US"},
         {"com.apple.keylayout.German", "German", std::nullopt, "DE", std::nullopt}},
        std::nullopt};
    EXPECT_EQ(languageSourcesPayload(snapshot), decoded(R"({"sources": [
        {"id": "com.apple.keylayout.US", "name": "English", "detail": "U.S.", "shortName": "EN", "shortDetail": "US"},
        {"id": "com.apple.keylayout.German", "name": "German", "detail": null, "shortName": "DE", "shortDetail": null}],
        "currentId": null})"));
}

}  // namespace
}  // namespace qvt
