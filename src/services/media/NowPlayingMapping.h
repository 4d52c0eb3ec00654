// NowPlayingMapping: the decisions of NowPlayingProvider that need no platform: reading the media
// helper's info dictionary into a snapshot, reading the players' AppleScript answers, and telling
// whether a command took effect.
//
//   auto mapped = snapshotFromMediaRemoteInfo(info, pid, nowSince2001, lookUpApp);
//   if (mapped.snapshot) ...; else if (mapped.failure) logOnce(*mapped.failure);
//
// Thread affinity: none; plain functions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "services/media/NowPlayingTypes.h"

namespace qvt {

// Seconds from 1970-01-01 to 2001-01-01, the media framework's reference date.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// A number (JSON numbers are doubles). Dates travel as seconds since 2001 already.
std::optional<double> readDouble(const JSONValue& value);
// A bool, a number's truth, or a text that trimmed and lower-cased is "true", "1", "yes" / "false",
// "0", "no".
std::optional<bool> readBool(const JSONValue& value);
// "key=value" for each entry, sorted and joined with ", " (for logs).
std::string infoSummary(const JSONValue::Object& info);

struct NowPlayingLogLine {
    std::string signature;
    std::string message;
    bool operator==(const NowPlayingLogLine&) const = default;
};

struct NowPlayingInfoMapping {
    std::optional<NowPlayingSnapshot> snapshot;
    std::optional<NowPlayingLogLine> failure;  // logged once at the info level when there is no snapshot
    std::optional<NowPlayingLogLine> debug;    // logged once at the debug level with a snapshot
};

using NowPlayingAppLookup = std::function<std::optional<NowPlayingAppInfo>(
    const std::optional<std::string>& bundleIdentifier, std::optional<std::int32_t> processId)>;

// The helper's info dictionary as a snapshot; `nowSince2001` extrapolates the position.
NowPlayingInfoMapping snapshotFromMediaRemoteInfo(const JSONValue::Object& info,
                                                  std::optional<std::int32_t> processId, double nowSince2001,
                                                  const NowPlayingAppLookup& lookUpApp);

// The six fields a player's AppleScript answers, separated by the unit separator (31): title,
// artist, album, duration, position and player state. `answer` is trimmed already and not empty.
NowPlayingResult parseAppleScriptPayload(NowPlayingSource source, std::string_view answer,
                                         std::optional<NowPlayingAppInfo> appInfo);

// Whether `after` shows the command's effect on `before`: play/pause flips the playing state;
// next and previous change the track, or go back more than two seconds in it.
bool commandTookEffect(NowPlayingCommand command, const NowPlayingSnapshot& before,
                       const NowPlayingSnapshot& after);

// Trims white space and line ends from both ends.
std::string_view trimWhitespace(std::string_view text);

}  // namespace qvt
