/*
 * Feeds hand-built MPRIS player properties to readMprisNowPlaying and checks the now-playing
 * answer: its playback rate and timestamp, its artwork, and its absence when there is no title.
 * The properties are GLib variants made with one owned reference, which read() gives up after the
 * call, so each variant can be read only once. No player or file is involved, as the contents of
 * an artwork file come from a callback that returns a fixed string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mediahelper/MprisMetadata.h"

namespace qvt::mediahelper {
namespace {

// Player properties as a player publishes them, with a title and the given rate and art URL.
GVariant* properties(const char* status, double rate, const char* artUrl = nullptr) {
    GVariantBuilder metadata;
    g_variant_builder_init(&metadata, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&metadata, "{sv}", "xesam:title", g_variant_new_string("Song"));
    // MPRIS counts lengths in microseconds, so this is a track of 180 seconds.
    g_variant_builder_add(&metadata, "{sv}", "mpris:length", g_variant_new_int64(180'000'000));
    // Without an art URL the key is left out altogether, not sent empty.
    if (artUrl) g_variant_builder_add(&metadata, "{sv}", "mpris:artUrl", g_variant_new_string(artUrl));
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&all, "{sv}", "PlaybackStatus", g_variant_new_string(status));
    g_variant_builder_add(&all, "{sv}", "Rate", g_variant_new_double(rate));
    g_variant_builder_add(&all, "{sv}", "Metadata", g_variant_builder_end(&metadata));
    // A finished builder returns a floating reference; sinking it gives the caller a real one to
    // release.
    return g_variant_ref_sink(g_variant_builder_end(&all));
}

std::optional<JSONValue::Object> read(GVariant* all, const std::string& file = "") {
    // The callback ignores the path and returns the same contents for any file. The 5.0 is the
    // time that must come back as the timestamp.
    auto info = readMprisNowPlaying(all, 5.0, [&](const std::string&) { return file; });
    g_variant_unref(all);
    return info;
}

TEST(MprisMetadata, ARateThatIsNotANumberPlaysAtNormalSpeedAndTheAnswerStillEncodes) {
    struct Case {
        const char* name;
        const char* status;
        double rate;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Being paused wins over the rate, so 1.5 and NaN both give 0. While playing, 1.5 passes
    // through, and NaN or negative infinity falls back to 1.
    for (const Case& row : {Case{"playing", "Playing", 1.5, 1.5}, Case{"paused", "Paused", 1.5, 0.0},
                            Case{"nan", "Playing", nan, 1.0}, Case{"infinite", "Playing", -infinity, 1.0},
                            Case{"paused nan", "Paused", nan, 0.0}}) {
        auto info = read(properties(row.status, row.rate));
        ASSERT_TRUE(info) << row.name;
        EXPECT_EQ(info->at("playbackRate"), JSONValue(row.expected)) << row.name;
        EXPECT_EQ(info->at("timestamp"), JSONValue(5.0)) << row.name;
        // JSON has no way to write NaN or infinity, so a rate let through unchanged could not be
        // encoded.
        EXPECT_TRUE(JSONValue::encode(*info)) << row.name;
    }
}

TEST(MprisMetadata, ArtworkIsOnlyAPictureFromAFileURL) {
    // Starts with the eight-byte PNG signature; the bytes after it are not real image data.
    const std::string png = "\x89PNG\r\n\x1a\n rest of the picture";
    auto picture = read(properties("Playing", 1.0, "file:///music/cover.png"), png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at("artworkMimeType"), JSONValue("image/png"));

    // Each address fails for one reason: the first has PNG bytes behind an http address, the
    // second a file address with plain text behind it. The answer itself must still arrive, just
    // without artwork.
    for (const char* url : {"http://example.com/cover.png", "file:///music/notes.txt"}) {
        auto info =
            read(properties("Playing", 1.0, url), std::string(url).ends_with(".png") ? png : "plain text");
        ASSERT_TRUE(info) << url;
        EXPECT_FALSE(info->count("artworkBase64")) << url;
        EXPECT_FALSE(info->count("artworkMimeType")) << url;
    }
}

TEST(MprisMetadata, NothingPlaysWithoutATitle) {
    // The status says Playing but there is no Metadata entry at all, so the status alone must not
    // produce an answer.
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&all, "{sv}", "PlaybackStatus", g_variant_new_string("Playing"));
    EXPECT_FALSE(read(g_variant_ref_sink(g_variant_builder_end(&all))));
}

}  // namespace
}  // namespace qvt::mediahelper
