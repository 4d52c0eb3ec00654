/*
 * Turns a player's property dictionary into a JSON object, with the title as the gate: without one
 * the result is empty and the other fields are not looked at. readMprisNowPlaying() takes the
 * track's fields from the nested metadata and the playback state from the outer dictionary, then
 * lets addArtwork() add a picture. Values looked up as new references are unreferenced here, and
 * borrowed strings are copied before their owner is released.
 */
#include "mediahelper/MprisMetadata.h"

#include <cmath>
#include <utility>

namespace qvt::mediahelper {

namespace {

std::optional<std::string> firstOfList(GVariant* dictionary, const char* key) {
    GVariant* list = g_variant_lookup_value(dictionary, key, G_VARIANT_TYPE("as"));
    // The typed lookup yields null both for a missing key and for a value of another type, so a
    // player that sends a plain string in place of a list is still read.
    if (!list) return mprisText(dictionary, key);
    std::optional<std::string> first;
    if (g_variant_n_children(list) > 0) {
        const char* text = nullptr;
        g_variant_get_child(list, 0, "&s", &text);
        // The "&s" text points into the list, so it is copied before the unref below.
        if (text && *text) first = text;
    }
    g_variant_unref(list);
    return first;
}

std::optional<double> microseconds(GVariant* dictionary, const char* key) {
    // No type is asked for, so that signed and unsigned numbers both get through; 215000000
    // becomes 215.0 seconds, and another type gives nothing.
    GVariant* value = g_variant_lookup_value(dictionary, key, nullptr);
    if (!value) return std::nullopt;
    std::optional<double> seconds;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) seconds = g_variant_get_int64(value) / 1e6;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) seconds = g_variant_get_uint64(value) / 1e6;
    g_variant_unref(value);
    return seconds;
}

// The kind of picture the bytes start as, or nothing for anything that is not one.
const char* imageMimeType(const std::string& bytes) {
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "image/png";
    if (bytes.rfind("\xff\xd8\xff", 0) == 0) return "image/jpeg";
    if (bytes.rfind("GIF87a", 0) == 0 || bytes.rfind("GIF89a", 0) == 0) return "image/gif";
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped; the length check keeps
    // the second compare within the data.
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
        return "image/webp";
    }
    return nullptr;
}

void addArtwork(GVariant* metadata, JSONValue::Object& info, const ArtworkReader& readArtwork) {
    auto url = mprisText(metadata, "mpris:artUrl");
    if (!url || url->rfind("file://", 0) != 0) return;
    gchar* path = g_filename_from_uri(url->c_str(), nullptr, nullptr);
    if (!path) return;
    auto bytes = readArtwork(path);
    g_free(path);
    const char* mimeType = bytes ? imageMimeType(*bytes) : nullptr;
    if (!mimeType) return;
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
    info["artworkBase64"] = std::string(encoded);
    g_free(encoded);
    info["artworkMimeType"] = std::string(mimeType);
}

}  // namespace

std::optional<std::string> mprisText(GVariant* dictionary, const char* key) {
    const char* text = nullptr;
    if (!g_variant_lookup(dictionary, key, "&s", &text) || !text || !*text) return std::nullopt;
    return std::string(text);
}

std::optional<JSONValue::Object> readMprisNowPlaying(GVariant* properties, double timestamp,
                                                     const ArtworkReader& readArtwork) {
    GVariant* metadata = g_variant_lookup_value(properties, "Metadata", G_VARIANT_TYPE_VARDICT);
    if (!metadata) return std::nullopt;
    std::optional<JSONValue::Object> info;
    if (auto title = mprisText(metadata, "xesam:title")) {
        info.emplace();
        (*info)["title"] = *title;
        if (auto artist = firstOfList(metadata, "xesam:artist")) (*info)["artist"] = *artist;
        if (auto album = mprisText(metadata, "xesam:album")) (*info)["album"] = *album;
        auto length = microseconds(metadata, "mpris:length");
        if (length) (*info)["duration"] = *length;
        if (auto position = microseconds(properties, "Position")) (*info)["elapsedTime"] = *position;
        // A rate that is not a number would make the whole answer unwritable; it plays at normal speed.
        double rate = 1.0;
        // The lookup leaves rate at 1.0 when the key is absent or holds no double.
        g_variant_lookup(properties, "Rate", "d", &rate);
        if (!std::isfinite(rate)) rate = 1.0;
        (*info)["playbackRate"] = mprisText(properties, "PlaybackStatus") == "Playing" ? rate : 0.0;
        (*info)["timestamp"] = timestamp;
        // A player that doesn't say whether it can skip is taken to be able to if its track has a
        // length, and unable to if it has none.
        gboolean canNext = length.has_value(), canPrevious = length.has_value();
        g_variant_lookup(properties, "CanGoNext", "b", &canNext);
        g_variant_lookup(properties, "CanGoPrevious", "b", &canPrevious);
        (*info)["supportsNext"] = static_cast<bool>(canNext);
        (*info)["supportsPrevious"] = static_cast<bool>(canPrevious);
        addArtwork(metadata, *info, readArtwork);
    }
    g_variant_unref(metadata);
    return info;
}

}  // namespace qvt::mediahelper
