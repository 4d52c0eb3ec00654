/*
 * Simulates the music players by keeping one state per bundle identifier and changing it from two
 * sides. Scripts arrive through the responders registered in the constructor, and media keys
 * arrive through postMediaKey. Both end in the same act step, so a key and a script command move a
 * player alike. The last player seen playing is remembered and receives the keys. One mutex guards
 * all of this state, and the static helpers act and describe take no lock because their callers
 * already hold it.
 */
#include "platform/sim/SimMediaPlayers.h"

#include <fmt/format.h>

namespace qvt::sim {

namespace {

constexpr const char* kSpotify = "com.spotify.client";
constexpr const char* kMusic = "com.apple.Music";
// A player's "previous" restarts the track once it has played this long.
constexpr double kRestartThreshold = 3.0;

}  // namespace

SimMediaPlayers::SimMediaPlayers(SimAppleScript& appleScript) {
    for (const char* identifier : {kSpotify, kMusic}) {
        // The identifier pointer can be captured by value because it points at a constant with
        // static lifetime. The captured this ties the responder to this object's address.
        appleScript.setResponder(identifier, [this, identifier](const std::string& source) {
            return respond(identifier, source);
        });
    }
}

// The order of the checks matters: a failing post leaves no record, while a key that no player
// acts on is still recorded and answers true.
bool SimMediaPlayers::postMediaKey(MediaKey key) {
    std::lock_guard lock(mutex_);
    if (failPosting_) return false;
    posted_.push_back(key);
    if (!keysReachPlayers_ || !lastPlayed_) return true;
    if (auto it = players_.find(*lastPlayed_); it != players_.end()) act(it->second, key);
    return true;
}

void SimMediaPlayers::act(SimPlayerState& player, MediaKey key) {
    switch (key) {
        case MediaKey::playPause:
            // Pausing does not clear lastPlayed_, so a second playPause key resumes the same
            // player.
            player.isPlaying = !player.isPlaying;
            player.isStopped = false;
            break;
        case MediaKey::next:
            // Wraps at the end: with 3 tracks, current 2 becomes 3 % 3 = 0. The guard avoids a
            // modulo by zero on an empty list.
            if (!player.tracks.empty()) player.current = (player.current + 1) % player.tracks.size();
            player.positionSeconds = 0;
            break;
        case MediaKey::previous:
            // At 2 seconds into track 1 this goes to track 0; at 10 seconds it stays on track 1
            // and only rewinds. Track 0 does not wrap, which also keeps the unsigned index from
            // underflowing.
            if (player.positionSeconds < kRestartThreshold && player.current > 0) --player.current;
            player.positionSeconds = 0;
            break;
    }
}

AppleScriptOutcome SimMediaPlayers::respond(const std::string& identifier, const std::string& source) {
    std::lock_guard lock(mutex_);
    // Creates a default player without tracks on the first script, so player() returns a state
    // from then on.
    auto& player = players_[identifier];
    std::optional<MediaKey> command;
    if (source.find("playpause") != std::string::npos) command = MediaKey::playPause;
    if (source.find("next track") != std::string::npos) command = MediaKey::next;
    if (source.find("previous track") != std::string::npos) command = MediaKey::previous;
    // Commands are handled before the reading script, so a source holding both a command and
    // "player state" only acts and gets an empty outcome.
    if (command) {
        act(player, *command);
        if (player.isPlaying) lastPlayed_ = identifier;
        return AppleScriptOutcome{};
    }
    if (source.find("player state") == std::string::npos) {
        // Anything else a player is asked gets the answer any application gives.
        AppleScriptOutcome outcome;
        if (source.find("get name") != std::string::npos) outcome.result = identifier == kSpotify ? "Spotify" : "Music";
        return outcome;
    }
    // The fixed answer replaces only the reading text; commands have already returned above and
    // still change the state.
    if (auto it = scriptAnswers_.find(identifier); it != scriptAnswers_.end())
        return AppleScriptOutcome{AppleScriptOutcome::Kind::succeeded, it->second, {}, {}};
    return AppleScriptOutcome{AppleScriptOutcome::Kind::succeeded, describe(identifier, player), {}, {}};
}

std::string SimMediaPlayers::describe(const std::string& identifier, const SimPlayerState& player) {
    bool isSpotify = identifier == kSpotify;
    if (player.tracks.empty() || player.isStopped) return isSpotify ? std::string() : std::string("\n");
    // setPlayer stores current unchecked, so the modulo keeps the index in range: 5 with 3 tracks
    // reads track 2.
    const auto& track = player.tracks[player.current % player.tracks.size()];
    auto duration = isSpotify ? fmt::format("{}", static_cast<long long>(track.durationSeconds * 1000))
                              : fmt::format("{}", track.durationSeconds);
    const char* state = player.isPlaying ? "playing" : "paused";
    constexpr char d = 31;
    return fmt::format("{}{}{}{}{}{}{}{}{}{}{}", track.title, d, track.artist, d, track.album, d, duration, d,
                       player.positionSeconds, d, state);
}

// Replaces the whole state. When two players are set as playing, the one set last gets the media
// keys; setting a player that is not playing leaves that choice alone.
void SimMediaPlayers::setPlayer(const std::string& bundleIdentifier, SimPlayerState state) {
    std::lock_guard lock(mutex_);
    if (state.isPlaying) lastPlayed_ = bundleIdentifier;
    players_[bundleIdentifier] = std::move(state);
}

std::optional<SimPlayerState> SimMediaPlayers::player(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = players_.find(bundleIdentifier);
    if (it == players_.end()) return std::nullopt;
    return it->second;
}

std::vector<MediaKey> SimMediaPlayers::postedKeys() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

void SimMediaPlayers::setMediaKeysReachPlayers(bool reach) {
    std::lock_guard lock(mutex_);
    keysReachPlayers_ = reach;
}

void SimMediaPlayers::failKeyPosting(bool fail) {
    std::lock_guard lock(mutex_);
    failPosting_ = fail;
}

// No value removes the fixed answer and brings back the text built from the player's state; an
// empty string still counts as an answer.
void SimMediaPlayers::setScriptAnswer(const std::string& bundleIdentifier,
                                      std::optional<std::string> answer) {
    std::lock_guard lock(mutex_);
    if (answer)
        scriptAnswers_[bundleIdentifier] = std::move(*answer);
    else
        scriptAnswers_.erase(bundleIdentifier);
}

}  // namespace qvt::sim
