/*
 * Translates sources and commands to their text and back, and sources to bundle identifiers and
 * back. The text is written once, in rawValue; the reverse lookups compare against it, so both
 * directions stay in step.
 */
#include "services/media/NowPlayingTypes.h"

namespace qvt {

std::string_view rawValue(NowPlayingSource source) {
    switch (source) {
        case NowPlayingSource::spotify: return "spotify";
        case NowPlayingSource::music: return "music";
        case NowPlayingSource::system: return "system";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "system";
}

std::optional<NowPlayingSource> nowPlayingSourceFromRawValue(std::string_view text) {
    // A new source must be added to this list too, or its text is not recognised. The match is
    // exact: "Spotify" gives nothing.
    for (auto source : {NowPlayingSource::spotify, NowPlayingSource::music, NowPlayingSource::system})
        if (rawValue(source) == text) return source;
    return std::nullopt;
}

std::optional<std::string_view> bundleIdentifier(NowPlayingSource source) {
    switch (source) {
        case NowPlayingSource::spotify: return kSpotifyBundleIdentifier;
        case NowPlayingSource::music: return kMusicBundleIdentifier;
        case NowPlayingSource::system: return std::nullopt;
    }
    return std::nullopt;
}

// A missing identifier equals neither constant, so it ends as `system`.
NowPlayingSource nowPlayingSourceForBundleIdentifier(const std::optional<std::string>& identifier) {
    if (identifier == kSpotifyBundleIdentifier) return NowPlayingSource::spotify;
    if (identifier == kMusicBundleIdentifier) return NowPlayingSource::music;
    return NowPlayingSource::system;
}

std::string_view rawValue(NowPlayingCommand command) {
    switch (command) {
        case NowPlayingCommand::playPause: return "playPause";
        case NowPlayingCommand::next: return "next";
        case NowPlayingCommand::previous: return "previous";
    }
    return "playPause";
}

std::optional<NowPlayingCommand> nowPlayingCommandFromRawValue(std::string_view text) {
    // Lists every command by hand, like the sources above.
    for (auto command : {NowPlayingCommand::playPause, NowPlayingCommand::next, NowPlayingCommand::previous})
        if (rawValue(command) == text) return command;
    return std::nullopt;
}

}  // namespace qvt
