/*
 * Loads a picture file through GdkPixbuf, checking readability first so that a missing file and an
 * undecodable one give different errors.
 */
#include "platform/linux/PixbufImage.h"

#include <unistd.h>

namespace qvt::host {

Result<std::shared_ptr<const LayerImage>> PixbufImage::load(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return makeError("not_found", "No readable file at " + path);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return makeError("undecodable", "Cannot decode " + path + ": " + message);
    }
    // The constructor is private, which rules out make_shared; the image takes over the pixbuf's
    // reference.
    return std::shared_ptr<const LayerImage>(new PixbufImage(path, pixbuf));
}

}  // namespace qvt::host
