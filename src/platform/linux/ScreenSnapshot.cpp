/*
 * Copies the root window into a GdkPixbuf after syncing with the X server, encodes that to a
 * temporary PNG, then renames it to the requested path. The first step that fails returns its
 * error, and a failed save or rename also removes the temporary file.
 */
#include "platform/linux/ScreenSnapshot.h"

#include <gdk/gdk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qvt::host {

Result<void> ScreenSnapshot::writePNG(const std::string& path) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return makeError("no_display", "No display to take a screenshot of");
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    int width = gdk_window_get_width(root);
    int height = gdk_window_get_height(root);
    // Everything drawn so far must reach the X server before the screen is read back.
    gdk_display_sync(display);
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
    if (!picture) return makeError("capture_failed", "The screen could not be read");

    std::error_code ignored;
    auto target = std::filesystem::path(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    // The process id keeps two processes writing the same path apart: process 4321 saves "a.png"
    // as "a.png.partial-4321". Staying in the target's folder keeps the rename within one file
    // system.
    std::string partial = path + ".partial-" + std::to_string(::getpid());
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save(picture, partial.c_str(), "png", &error, nullptr);
    g_object_unref(picture);
    if (!saved) {
        // The text is copied first because g_clear_error frees it.
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        std::remove(partial.c_str());
        return makeError("io_error", "Screenshot not written to " + path + ": " + message);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return makeError("io_error", "Screenshot not moved into place at " + path);
    }
    return {};
}

}  // namespace qvt::host
