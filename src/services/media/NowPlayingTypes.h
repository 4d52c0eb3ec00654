// NowPlayingTypes: what is playing, the transport commands and the answers of NowPlayingProvider.
//
//   auto source = nowPlayingSourceFromRawValue("spotify");    // NowPlayingSource::spotify
//   auto command = nowPlayingCommandFromRawValue("next");     // mediaRemoteNumber() == 4
//
// Thread affinity: none; plain values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/permissions/PermissionKind.h"

namespace qvt {

enum class NowPlayingSource { spotify, music, system };

std::string_view rawValue(NowPlayingSource source);
std::optional<NowPlayingSource> nowPlayingSourceFromRawValue(std::string_view text);
// The player's bundle identifier; none for system.
std::optional<std::string_view> bundleIdentifier(NowPlayingSource source);
// spotify for Spotify's identifier, music for Music's, system for anything else or nothing.
NowPlayingSource nowPlayingSourceForBundleIdentifier(const std::optional<std::string>& bundleIdentifier);

inline constexpr std::string_view kSpotifyBundleIdentifier = "com.spotify.client";
inline constexpr std::string_view kMusicBundleIdentifier = "com.apple.Music";

enum class NowPlayingCommand { playPause = 0, next = 1, previous = 2 };

std::string_view rawValue(NowPlayingCommand command);
std::optional<NowPlayingCommand> nowPlayingCommandFromRawValue(std::string_view text);
// The media framework's number for the command: 3 play/pause, 4 next, 5 previous.
inline int mediaRemoteNumber(NowPlayingCommand command) {
    return static_cast<int>(command) + 3;
}

struct NowPlayingAppInfo {
    std::string bundleId;
    std::string name;
    std::string path;
    std::string iconBase64;
    bool operator==(const NowPlayingAppInfo&) const = default;
};

struct NowPlayingSnapshot {
    NowPlayingSource source = NowPlayingSource::system;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<double> durationSeconds;
    std::optional<double> positionSeconds;  // extrapolated to the time of reading
    bool isPlaying = false;
    bool supportsPrevious = false;
    bool supportsNext = false;
    std::optional<std::string> artworkBase64;
    std::optional<std::string> artworkMimeType;
    std::optional<NowPlayingAppInfo> appInfo;
    bool operator==(const NowPlayingSnapshot&) const = default;
};

struct NowPlayingResult {
    enum class Kind { snapshot, permissionDenied, failed, empty };

    Kind kind = Kind::empty;
    std::optional<NowPlayingSnapshot> snapshot;              // with `snapshot`
    PermissionKind permission = PermissionKind::automation;  // with `permissionDenied`
    std::string message;                                     // with `failed`

    static NowPlayingResult ofSnapshot(NowPlayingSnapshot value) {
        return {Kind::snapshot, std::move(value), {}, {}};
    }
    static NowPlayingResult denied() {
        return {Kind::permissionDenied, std::nullopt, PermissionKind::automation, {}};
    }
    static NowPlayingResult failure(std::string text) {
        return {Kind::failed, std::nullopt, {}, std::move(text)};
    }
    static NowPlayingResult nothing() { return {}; }
    bool operator==(const NowPlayingResult&) const = default;
};

}  // namespace qvt
