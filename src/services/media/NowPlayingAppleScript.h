// NowPlayingAppleScript: the scripts that ask Spotify and Music what they play and tell them to
// play, pause or change track, and the reading of a script run's outcome.
//
//   auto run = runAppleScript(runner, logger, appleScriptSource(NowPlayingSource::music));
//   if (run.kind == AppleScriptRunResult::Kind::permissionDenied) ...
//
// Both reading scripts answer the empty text when the player is not running, and otherwise the
// title, artist, album, duration, position and player state separated by the unit separator (31).
// Thread affinity: runAppleScript blocks while the script runs; keep it off the main queue.
#pragma once

#include <string>

#include "platform/Log.h"
#include "platform/Process.h"
#include "services/media/NowPlayingTypes.h"

namespace qvt {

struct AppleScriptRunResult {
    enum class Kind { success, permissionDenied, failure };
    Kind kind = Kind::success;
    std::string text;  // the result with success, the message with failure
    bool operator==(const AppleScriptRunResult&) const = default;
};

// The reading script of spotify or music (system has none: the empty text).
std::string appleScriptSource(NowPlayingSource source);
// "playpause", "next track" or "previous track" for the player, when it is running.
std::string appleScriptCommandSource(NowPlayingCommand command, NowPlayingSource source);

AppleScriptRunResult runAppleScript(AppleScriptRunner& runner, const Logger& logger,
                                    const std::string& source);

}  // namespace qvt
