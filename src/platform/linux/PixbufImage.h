// PixbufImage: a picture decoded by GdkPixbuf, ready to be painted as a layer's contents.
// Thread affinity: the GTK main thread.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "platform/Panels.h"
#include "platform/Result.h"

namespace qvt::host {

class PixbufImage final : public LayerImage {
public:
    // Errors: "not_found" (no readable file), "undecodable".
    static Result<std::shared_ptr<const LayerImage>> load(const std::string& path);

    ~PixbufImage() override { g_object_unref(pixbuf_); }
    PixbufImage(const PixbufImage&) = delete;
    PixbufImage& operator=(const PixbufImage&) = delete;

    Size pixelSize() const override {
        return {double(gdk_pixbuf_get_width(pixbuf_)), double(gdk_pixbuf_get_height(pixbuf_))};
    }
    const std::string& path() const override { return path_; }
    GdkPixbuf* pixbuf() const { return pixbuf_; }

private:
    PixbufImage(std::string path, GdkPixbuf* pixbuf) : path_(std::move(path)), pixbuf_(pixbuf) {}

    std::string path_;
    GdkPixbuf* pixbuf_;  // owned
};

}  // namespace qvt::host
