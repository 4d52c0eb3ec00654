/*
 * Converts media, calendar and input source values into JSON objects with a fixed set of keys. A
 * missing optional value becomes null instead of dropping its key, so a reader finds the same keys
 * each time. The functions only read their arguments and keep nothing between calls.
 */
#include "services/media/NowPlayingPayload.h"

namespace qvt {

namespace {

// Both branches build a JSONValue explicitly because the conditional operator needs one common
// type.
template <typename T>
JSONValue orNull(const std::optional<T>& value) {
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

// Without image data the whole entry is null, even if a type is known; data without a type keeps
// its entry with a null "mimeType".
JSONValue artworkOf(const NowPlayingSnapshot& snapshot) {
    if (!snapshot.artworkBase64 || snapshot.artworkBase64->empty()) return nullptr;
    JSONValue mimeType = nullptr;
    if (snapshot.artworkMimeType && !snapshot.artworkMimeType->empty()) mimeType = *snapshot.artworkMimeType;
    return JSONValue::Object{{"base64", *snapshot.artworkBase64}, {"mimeType", std::move(mimeType)}};
}

JSONValue appOf(const std::optional<NowPlayingAppInfo>& app) {
    if (!app) return nullptr;
    return JSONValue::Object{
        {"bundleId", app->bundleId}, {"name", app->name}, {"path", app->path}, {"icon", app->iconBase64}};
}

}  // namespace

// The snapshot's own application wins over the fallback, and "app" is null when neither exists.
JSONValue::Object nowPlayingPayload(const NowPlayingSnapshot& snapshot,
                                    const std::optional<NowPlayingAppInfo>& fallbackApp) {
    return {
        {"available", true},
        {"source", rawValue(snapshot.source)},
        {"title", snapshot.title},
        {"artist", orNull(snapshot.artist)},
        {"album", orNull(snapshot.album)},
        {"durationSeconds", orNull(snapshot.durationSeconds)},
        {"positionSeconds", orNull(snapshot.positionSeconds)},
        {"isPlaying", snapshot.isPlaying},
        {"supportsNext", snapshot.supportsNext},
        {"supportsPrevious", snapshot.supportsPrevious},
        {"artwork", artworkOf(snapshot)},
        {"app", appOf(snapshot.appInfo ? snapshot.appInfo : fallbackApp)},
    };
}

JSONValue::Object unavailableNowPlayingPayload() {
    JSONValue::Object payload{{"available", false}};
    // These keys have to match those of nowPlayingPayload(): a key added there is needed here too,
    // or it would be missing instead of null when nothing is available.
    for (const char* key : {"source", "title", "artist", "album", "durationSeconds", "positionSeconds",
                            "isPlaying", "supportsNext", "supportsPrevious", "artwork", "app"})
        payload[key] = nullptr;
    return payload;
}

// Start and end are multiplied by 1000, turning seconds into milliseconds: 1700000000 goes out as
// 1700000000000.
JSONValue::Object calendarEventPayload(const CalendarEvent& event) {
    return {
        {"id", event.id},
        {"title", event.title},
        {"start", event.startDate * 1000},
        {"end", event.endDate * 1000},
        {"isAllDay", event.isAllDay},
        {"location", orNull(event.location)},
        {"calendarTitle", event.calendarTitle},
        {"calendarColor", orNull(event.calendarColorHex)},
        {"isDeclined", event.isDeclined},
    };
}

// The sources keep their order, and a snapshot without any gives an empty array, not null; only
// "currentId" and the two detail fields can be null.
JSONValue::Object languageSourcesPayload(const LanguageInputSourceSnapshot& snapshot) {
    JSONValue::Array sources;
    for (const auto& source : snapshot.sources) {
        sources.push_back(JSONValue::Object{{"id", source.id},
                                            {"name", source.name},
                                            {"detail", orNull(source.detail)},
                                            {"shortName", source.shortName},
                                            {"shortDetail", orNull(source.shortDetail)}});
    }
    return {{"sources", std::move(sources)}, {"currentId", orNull(snapshot.currentId)}};
}

}  // namespace qvt
