/*
 * Writes requests to the media helper and reads its replies, each one JSON object on a line. A
 * request carries an id, and parseResponseLine returns the id found in the reply so that the
 * caller can match the two. A line without a readable object or a text id gives no reply, while
 * other unusable fields are simply left unset or false.
 */
#include "services/media/MediaHelperProtocol.h"

#include <cmath>
#include <limits>

namespace qvt {

namespace {

const std::string* textAt(const JSONValue::Object& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : it->second.asString();
}

std::optional<double> numberAt(const JSONValue::Object& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (auto n = it->second.asNumber()) return *n;
    return std::nullopt;
}

bool sameText(const JSONValue::Object& a, const JSONValue::Object& b, const char* key) {
    auto* x = textAt(a, key);
    auto* y = textAt(b, key);
    // Equal when both texts are missing or both are present and the same.
    return (x == nullptr) == (y == nullptr) && (x == nullptr || *x == *y);
}

std::optional<std::int32_t> processIdFrom(const JSONValue& value) {
    auto number = value.asNumber();
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    // Checked before the cast, because converting an out-of-range double to an integer is
    // undefined; 2147483648 gives none.
    if (*number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

}  // namespace

bool MediaRemoteSwiftNowPlayingResponse::operator==(const MediaRemoteSwiftNowPlayingResponse& other) const {
    // The error text and other info keys are not compared, so responses differing only there count
    // as equal.
    if (ok != other.ok || pid != other.pid || info.has_value() != other.info.has_value()) return false;
    if (!info) return true;
    return sameText(*info, *other.info, "title") && sameText(*info, *other.info, "artist") &&
           sameText(*info, *other.info, "album") &&
           numberAt(*info, "playbackRate") == numberAt(*other.info, "playbackRate");
}

Result<std::string> encodeMediaHelperRequest(const std::string& id, const std::string& type,
                                             JSONValue::Object fields) {
    // Set last, so these replace any "id" or "type" already in `fields`.
    fields["id"] = id;
    fields["type"] = type;
    auto text = JSONValue::encode(fields);
    if (!text) return makeError("invalid_json", text.error().message);
    std::string line = std::move(*text);
    line.push_back('\n');
    return line;
}

std::optional<MediaHelperReply> parseResponseLine(std::string_view line) {
    if (line.empty()) return std::nullopt;
    auto object = JSONValue::decodeObject(line);
    if (!object) return std::nullopt;
    auto* id = textAt(*object, "id");
    if (!id) return std::nullopt;
    MediaHelperReply reply{*id, {}};
    auto& response = reply.response;
    if (auto it = object->find("ok"); it != object->end()) response.ok = it->second.asBool().value_or(false);
    if (auto* error = textAt(*object, "error")) response.error = *error;
    // Depends on `ok` having been read above: info in a reply that is not ok is ignored.
    if (auto it = object->find("info"); response.ok && it != object->end()) {
        if (auto* info = it->second.asObject()) response.info = *info;
    }
    if (auto it = object->find("pid"); it != object->end()) response.pid = processIdFrom(it->second);
    return reply;
}

}  // namespace qvt
