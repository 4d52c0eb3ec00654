// NowPlayingPayload: the JSON forms the web application reads for now playing, calendar events and
// input sources.
//
//   auto result = nowPlayingPayload(snapshot, provider->appInfoForSource(snapshot.source));
//   auto idle = unavailableNowPlayingPayload();   // nothing playing, or the feature switched off
//
// Thread affinity: none; plain functions.
#pragma once

#include <optional>

#include "foundation/json/JSONValue.h"
#include "services/calendar/CalendarEvent.h"
#include "services/input/LanguageInputSource.h"
#include "services/media/NowPlayingTypes.h"

namespace qvt {

// The twelve keys of a playing state. "app" is the snapshot's own application, else `fallbackApp`.
JSONValue::Object nowPlayingPayload(const NowPlayingSnapshot& snapshot,
                                    const std::optional<NowPlayingAppInfo>& fallbackApp);
// "available" false and the other eleven keys null.
JSONValue::Object unavailableNowPlayingPayload();

// "start" and "end" in milliseconds since 1970.
JSONValue::Object calendarEventPayload(const CalendarEvent& event);

JSONValue::Object languageSourcesPayload(const LanguageInputSourceSnapshot& snapshot);

}  // namespace qvt
