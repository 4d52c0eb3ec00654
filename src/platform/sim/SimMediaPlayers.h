// SimMediaPlayers: the music players of the simulated Mac (Spotify and Music) as their AppleScript
// dictionaries and the keyboard's media keys see them.
//
//   mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client"});
//   mac.workspace.launchApp("com.spotify.client");
//   mac.mediaPlayers.setPlayer("com.spotify.client", {.tracks = {{"Song", "Artist", "Album", 215}},
//                                                     .isPlaying = true});
//   mac.mediaKeys().postMediaKey(MediaKey::next);     // the playing player skips; the key is recorded
//   EXPECT_EQ(mac.mediaPlayers.postedKeys(), (std::vector<MediaKey>{MediaKey::next}));
//
// A player answers the reading script with title, artist, album, duration (Spotify in
// milliseconds, Music in seconds), position and state separated by the unit separator (31), and
// acts on "playpause", "next track" and "previous track". Media keys reach the player that played
// last, unless a test cuts them off. Automation consent and injected script errors come from
// SimAppleScript and SimPrivacy as for any application. Thread affinity: any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/MediaKeys.h"
#include "platform/sim/SimAppleScript.h"

namespace qvt::sim {

struct SimTrack {
    std::string title;
    std::string artist;
    std::string album;
    double durationSeconds = 0;
    bool operator==(const SimTrack&) const = default;
};

struct SimPlayerState {
    std::vector<SimTrack> tracks;
    std::size_t current = 0;
    double positionSeconds = 0;
    bool isPlaying = false;
    bool isStopped = false;
    bool operator==(const SimPlayerState&) const = default;
};

class SimMediaPlayers final : public MediaKeys {
public:
    explicit SimMediaPlayers(SimAppleScript& appleScript);

    bool postMediaKey(MediaKey key) override;

    // ---- test controls ----
    void setPlayer(const std::string& bundleIdentifier, SimPlayerState state);
    std::optional<SimPlayerState> player(const std::string& bundleIdentifier) const;
    // The keys posted so far, in order.
    std::vector<MediaKey> postedKeys() const;
    // While false, posted keys are recorded but no player acts on them.
    void setMediaKeysReachPlayers(bool reach);
    // While set, building the key events fails (postMediaKey answers false and records nothing).
    void failKeyPosting(bool fail);
    // While set, the player answers its reading script with exactly this text.
    void setScriptAnswer(const std::string& bundleIdentifier, std::optional<std::string> answer);

private:
    AppleScriptOutcome respond(const std::string& bundleIdentifier, const std::string& source);
    static void act(SimPlayerState& player, MediaKey key);
    static std::string describe(const std::string& bundleIdentifier, const SimPlayerState& player);

    mutable std::mutex mutex_;
    std::map<std::string, SimPlayerState> players_;
    std::map<std::string, std::string> scriptAnswers_;
    std::optional<std::string> lastPlayed_;
    std::vector<MediaKey> posted_;
    bool keysReachPlayers_ = true;
    bool failPosting_ = false;
};

}  // namespace qvt::sim
