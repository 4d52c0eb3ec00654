// Reads arbitrary bytes as the serialised player properties (a{sv}) a media player publishes, the
// media helper's view of what plays: reading never fails, what it reads always encodes as JSON, and
// artwork is only ever a picture. The artwork "file" is a picture holding the input's own bytes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/json/JSONValue.h"
#include "mediahelper/MprisMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // GVariant reads serialised data in place and wants it aligned; a copy of its own is.
    gpointer copy = g_memdup2(data, size);
    GVariant* properties =
        g_variant_ref_sink(g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, copy, size, FALSE, g_free, copy));
    const std::string bytes = "\x89PNG\r\n\x1a\n" + std::string(reinterpret_cast<const char*>(data), size);
    auto info =
        qvt::mediahelper::readMprisNowPlaying(properties, 0.0, [&](const std::string&) { return bytes; });
    g_variant_unref(properties);
    if (!info) return 0;
    if (!qvt::JSONValue::encode(*info)) std::abort();
    if (info->count("artworkBase64") != info->count("artworkMimeType")) std::abort();
    return 0;
}
