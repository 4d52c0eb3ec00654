// DisplayRendererProbe: asks EGL, on the GDK display's own connection (X11 or Wayland), whether
// that display renders on a GPU or only in software.
//
//   host::DisplayRenderer renderer = host::probeDisplayRenderer(gdk_display_get_default());
//
// Mesa marks its software device (EGL_MESA_device_software); a display whose EGL device lacks
// that mark is taken as a GPU. Where the device cannot be queried, Mesa's driver name tells
// ("swrast" and "kms_swrast" are software). A display where EGL cannot start at all has no GL
// to accelerate with and counts as software only; anything else the probe cannot place is
// unknown. The probe takes a few milliseconds (the GL driver is loaded) and leaves the EGL
// display initialised, as the web engine uses the same one.
//
// Thread affinity: the GTK main thread, as it uses the display's connection.
#pragma once

#include <gdk/gdk.h>

#include "platform/linux/HardwareAcceleration.h"

namespace qvt::host {

DisplayRenderer probeDisplayRenderer(GdkDisplay* display);

}  // namespace qvt::host
