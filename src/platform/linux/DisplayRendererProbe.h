// DisplayRendererProbe: asks EGL, on the GDK display's own connection (X11 or Wayland), whether
// that display renders on a GPU or only in software.
//
//   host::DisplayRenderer renderer = host::probeDisplayRenderer(gdk_display_get_default());
//
// Mesa marks its software device (EGL_MESA_device_software); a display whose EGL device lacks
// that mark is taken as a GPU. Where the device cannot be queried, Mesa's driver name tells
// ("swrast" and "kms_swrast" are software). A display where EGL cannot start at all has no GL
// to accelerate with and counts as software only; anything else the probe cannot place is
// unknown. The probe loads the GL driver, which takes from a few milliseconds on a GPU to a
// hundred or more for a software rasteriser, and leaves the EGL display initialised, as the web
// engine loads the same driver.
//
// On X11, where EGL offers the xcb platform, the same probe can run on a connection of its own to
// the same X server, so it answers the same and may run off the GTK thread, beside the start of
// the web engine:
//
//   if (auto name = host::x11DisplayNameForOwnProbe(gdk_display_get_default()))
//       worker.async([name = *name] { report(host::probeX11DisplayRenderer(name)); });
//
// Thread affinity: probeDisplayRenderer and x11DisplayNameForOwnProbe on the GTK main thread, as
// they use the display's connection; probeX11DisplayRenderer on any thread.
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>

#include "platform/linux/HardwareAcceleration.h"

namespace qvt::host {

DisplayRenderer probeDisplayRenderer(GdkDisplay* display);

// The X display's name when the display is an X server EGL can reach through a connection of its
// own; nothing for any other display, which only probeDisplayRenderer answers.
std::optional<std::string> x11DisplayNameForOwnProbe(GdkDisplay* display);

// The probe over a connection of its own to the X display of that name. The connection stays open
// for the EGL display it initialised.
DisplayRenderer probeX11DisplayRenderer(const std::string& displayName);

}  // namespace qvt::host
