// MprisMetadata: what a media player publishes on the session bus about what it plays (its player
// properties with their "Metadata"), read into the info object the media helper answers with.
//
//   auto info = readMprisNowPlaying(properties, now, [](const std::string& path) { return readFile(path); });
//
// The player is not trusted: any value may be missing, of another type or out of range, and what
// is read always encodes as JSON. Artwork comes only from a "file://" URL, through the reader the
// caller gives, and only when its bytes are a picture. Plain functions; no thread affinity.
#pragma once

#include <glib.h>

#include <functional>
#include <optional>
#include <string>

#include "foundation/json/JSONValue.h"

namespace qvt::mediahelper {

// The bytes of the file at a path, or nothing when it may not or cannot be read.
using ArtworkReader = std::function<std::optional<std::string>(const std::string& path)>;

// A non-empty string the dictionary (a{sv}) holds under the key.
std::optional<std::string> mprisText(GVariant* dictionary, const char* key);

// The info object for the player's properties (a{sv} of "org.mpris.MediaPlayer2.Player"), with
// "timestamp" the given time in seconds since 2001; nothing when it plays nothing with a title.
std::optional<JSONValue::Object> readMprisNowPlaying(GVariant* properties, double timestamp,
                                                     const ArtworkReader& readArtwork);

}  // namespace qvt::mediahelper
