// MprisPlayers: the media players on the session bus (MPRIS), read and told what to do the way
// the media helper answers: the player that plays, else the one that is paused, else the first.
//
//   auto players = MprisPlayers::connect();      // nothing without a session bus
//   auto playing = players->nowPlaying();        // the filtered info object and the player's pid
//   players->send(3);                            // play/pause on that player
//
// Thread affinity: one thread; every call talks to the bus synchronously with a short time limit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/json/JSONValue.h"

namespace qvt::mediahelper {

struct NowPlayingReading {
    std::optional<JSONValue::Object> info;  // none when nothing with a title plays
    std::optional<std::int32_t> pid;
};

class MprisPlayers {
public:
    static std::unique_ptr<MprisPlayers> connect();
    ~MprisPlayers();

    NowPlayingReading nowPlaying();
    // Carries out the media framework's command number (3 play/pause, 4 next, 5 previous) on the
    // chosen player; other numbers do nothing. False when no player is there to be told.
    bool send(int command);

private:
    struct Bus;
    explicit MprisPlayers(std::unique_ptr<Bus> bus);
    std::unique_ptr<Bus> bus_;
};

}  // namespace qvt::mediahelper
