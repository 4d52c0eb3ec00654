// MediaHelperProtocol: the line protocol between the shell and its media helper process.
//
//   auto line = encodeMediaHelperRequest(id, "command", {{"command", 3}});   // "{...}\n"
//   if (auto reply = parseResponseLine(line)) complete(reply->id, reply->response);
//
// Every message is one JSON object in UTF-8 followed by a line feed. Requests carry "id" (a new
// UUID), "type" ("nowPlaying" or "command") and, for a command, the media framework's "command"
// number; answers carry the request's "id", "ok", and "info" and "pid" or "error".
// Thread affinity: none; plain functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

struct MediaRemoteSwiftNowPlayingResponse {
    bool ok = false;
    std::optional<JSONValue::Object> info;
    std::optional<std::int32_t> pid;
    std::optional<std::string> error;

    // Equal when `ok` and `pid` are, and both infos are absent or agree on "title", "artist",
    // "album" and "playbackRate"; `error` is not compared.
    bool operator==(const MediaRemoteSwiftNowPlayingResponse& other) const;
};

struct MediaHelperReply {
    std::string id;
    MediaRemoteSwiftNowPlayingResponse response;
};

// The request line, ending in a line feed. The further fields go in first; "id" and "type" win.
// Errors: "invalid_json" when a field cannot be encoded (a non-finite number, invalid UTF-8).
Result<std::string> encodeMediaHelperRequest(const std::string& id, const std::string& type,
                                             JSONValue::Object fields);

// One answer line (without its line feed), or nothing for an empty line, a line that is not a JSON
// object or an object without a text "id". "info" counts only when "ok" is true, "pid" only when it
// is a whole number a process id can hold.
std::optional<MediaHelperReply> parseResponseLine(std::string_view line);

}  // namespace qvt
