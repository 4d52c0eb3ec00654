// quorvantile-media-helper: answers the shell's now-playing requests, one JSON object per line on
// standard input and output, from the media players on the session bus (MPRIS). Without a
// session bus nothing plays and commands cannot be sent. It ends when its input ends.
#include <glib.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/json/JSONValue.h"
#include "mediahelper/MprisPlayers.h"

namespace {

using qvt::JSONValue;

// The helper waits this long after a command before it reads the state the command left.
constexpr gulong kSettleMicroseconds = 150'000;

void answer(JSONValue::Object object) {
    auto text = JSONValue::encode(object);
    if (!text) return;  // only valid JSON is written
    text->push_back('\n');
    std::fwrite(text->data(), 1, text->size(), stdout);
    std::fflush(stdout);
}

JSONValue::Object nowPlayingAnswer(const std::string& id, qvt::mediahelper::MprisPlayers* players) {
    qvt::mediahelper::NowPlayingReading reading;
    if (players) reading = players->nowPlaying();
    JSONValue::Object object{{"id", id}, {"ok", true}};
    object["info"] = reading.info ? JSONValue(*reading.info) : JSONValue(nullptr);
    object["pid"] = reading.pid ? JSONValue(*reading.pid) : JSONValue(nullptr);
    return object;
}

JSONValue::Object failure(const std::string& id, const char* error) {
    return JSONValue::Object{{"id", id}, {"ok", false}, {"error", std::string(error)}};
}

JSONValue::Object handle(const JSONValue::Object& request, qvt::mediahelper::MprisPlayers* players) {
    auto* idText = request.count("id") ? request.at("id").asString() : nullptr;
    std::string id;
    if (idText) {
        id = *idText;
    } else {
        gchar* fresh = g_uuid_string_random();
        id = fresh;
        g_free(fresh);
    }
    auto* typeText = request.count("type") ? request.at("type").asString() : nullptr;
    auto type = typeText ? *typeText : std::string();
    if (type == "nowPlaying") return nowPlayingAnswer(id, players);
    if (type != "command") return failure(id, "unsupported_request");
    auto number = request.count("command") ? request.at("command").asNumber() : std::nullopt;
    if (!number || !std::isfinite(*number)) return failure(id, "missing_command");
    // A number outside the framework's 32-bit range names no command; it is sent as one that does nothing.
    int command = std::fabs(*number) < 2147483647.0 ? static_cast<int>(*number) : 0;
    if (!players || !players->send(command)) return failure(id, "send_unavailable");
    g_usleep(kSettleMicroseconds);
    return nowPlayingAnswer(id, players);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    auto players = qvt::mediahelper::MprisPlayers::connect();
    std::string line;
    while (std::getline(std::cin, line)) {
        auto request = JSONValue::decodeObject(line);
        if (!request) continue;
        answer(handle(*request, players.get()));
    }
    return 0;
}
