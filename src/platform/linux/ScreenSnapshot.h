// ScreenSnapshot: a picture of the whole X screen, as a person would see it, written as PNG.
//
//   if (auto written = host::ScreenSnapshot::writePNG("build/screenshots/taskbar.png"); !written)
//       log.error(written.error().message);
//
// Reads the root window of GDK's default display, so every mapped window is in it, whoever made
// it. The file is written beside its final path and renamed into place, so a reader never sees a
// half-written picture. Missing parent folders are made. Errors: "no_display" without a display,
// "capture_failed" when the screen could not be read, "io_error" when the file could not be written.
// Thread affinity: the GTK main thread.
#pragma once

#include <string>

#include "platform/Result.h"

namespace qvt::host {

class ScreenSnapshot {
public:
    static Result<void> writePNG(const std::string& path);
};

}  // namespace qvt::host
