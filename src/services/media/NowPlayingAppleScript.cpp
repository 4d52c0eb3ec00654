/*
 * Supplies AppleScript text for two players and reduces the outcome of running it to success,
 * permission denied or failure. Reading scripts are constants, while command scripts are formatted
 * from an application name and a verb. A caller fetches the source first and hands it to
 * runAppleScript(); the system source yields empty text, which is no script to run.
 */
#include "services/media/NowPlayingAppleScript.h"

#include <fmt/format.h>

namespace qvt {

namespace {

// The running test stands outside the tell block because telling an application to do something
// would launch it. The order of the returned fields must match the indexes
// parseAppleScriptPayload() reads, and the control character as separator lets titles contain
// commas or dashes.
constexpr const char* kSpotifyScript = R"(set d to ASCII character 31
if application "Spotify" is running then
	tell application "Spotify"
		set trackName to name of current track
		set trackArtist to artist of current track
		set trackAlbum to album of current track
		set trackDuration to duration of current track
		set trackPosition to player position
		set playerState to player state as text
	end tell
	return trackName & d & trackArtist & d & trackAlbum & d & (trackDuration as text) & d & (trackPosition as text) & d & playerState
end if
return "")";

// The state is read first, so a stopped player answers the empty text before the script asks for a
// current track that may not exist.
constexpr const char* kMusicScript = R"(set d to ASCII character 31
if application "Music" is running then
	tell application "Music"
		set playerState to player state as text
		if playerState is "stopped" then return ""
		set trackName to name of current track
		set trackArtist to artist of current track
		set trackAlbum to album of current track
		set trackDuration to duration of current track
		set trackPosition to player position
	end tell
	return trackName & d & trackArtist & d & trackAlbum & d & (trackDuration as text) & d & (trackPosition as text) & d & playerState
end if
return "")";

// Everything but spotify maps to "Music", so callers have to rule out system beforehand, as
// appleScriptCommandSource() does.
const char* applicationName(NowPlayingSource source) {
    return source == NowPlayingSource::spotify ? "Spotify" : "Music";
}

const char* verb(NowPlayingCommand command) {
    switch (command) {
        case NowPlayingCommand::playPause: return "playpause";
        case NowPlayingCommand::next: return "next track";
        case NowPlayingCommand::previous: return "previous track";
    }
    // Reached only by a value outside the enumeration.
    return "playpause";
}

}  // namespace

std::string appleScriptSource(NowPlayingSource source) {
    switch (source) {
        case NowPlayingSource::spotify: return kSpotifyScript;
        case NowPlayingSource::music: return kMusicScript;
        case NowPlayingSource::system: return {};
    }
    return {};
}

std::string appleScriptCommandSource(NowPlayingCommand command, NowPlayingSource source) {
    if (source == NowPlayingSource::system) return {};
    auto name = applicationName(source);
    // For next on spotify the inner line reads: tell application "Spotify" to next track. Only
    // fixed words are inserted, so no quoting is needed. The closing return gives the same empty
    // result whether or not the player was running, so success does not show that the command took
    // effect.
    return fmt::format(
        "if application \"{0}\" is running then\n\ttell application \"{0}\" to {1}\nend if\nreturn \"\"",
        name, verb(command));
}

AppleScriptRunResult runAppleScript(AppleScriptRunner& runner, const Logger& logger,
                                    const std::string& source) {
    auto outcome = runner.run(source);
    switch (outcome.kind) {
        case AppleScriptOutcome::Kind::compileFailed:
            return {AppleScriptRunResult::Kind::failure, "Invalid AppleScript source"};
        case AppleScriptOutcome::Kind::failed: {
            auto message =
                outcome.errorMessage.empty() ? std::string("AppleScript error") : outcome.errorMessage;
            // A failure without an error number does not match here and ends as an ordinary
            // failure, logged with code -1.
            if (outcome.errorNumber == kAppleEventNotPermitted) {
                logger.debug(fmt::format("Automation permission denied (error: {})", message));
                return {AppleScriptRunResult::Kind::permissionDenied, {}};
            }
            logger.debug(fmt::format("AppleScript failed (code: {}, message: {})",
                                     outcome.errorNumber.value_or(-1), message));
            return {AppleScriptRunResult::Kind::failure, message};
        }
        case AppleScriptOutcome::Kind::succeeded:
            return {AppleScriptRunResult::Kind::success, outcome.result};
    }
    return {AppleScriptRunResult::Kind::failure, "AppleScript error"};
}

}  // namespace qvt
