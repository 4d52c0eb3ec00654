/*
 * Turns a display into a verdict on its renderer by asking EGL. Two paths meet in rendererOf():
 * probeDisplayRenderer() goes through the GDK display's own connection, while
 * probeX11DisplayRenderer() opens an xcb connection from a name that x11DisplayNameForOwnProbe()
 * supplies. rendererOf() initialises the EGL display, lets fromDevice() decide where it can, and
 * uses fromDriverName() for a better description or as the fallback.
 */
#include "platform/linux/DisplayRendererProbe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <xcb/xcb.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace qvt::host {

namespace {

#ifndef EGL_PLATFORM_WAYLAND_KHR
#define EGL_PLATFORM_WAYLAND_KHR 0x31D8
#endif
#ifndef EGL_PLATFORM_XCB_EXT
#define EGL_PLATFORM_XCB_EXT 0x31DC
#define EGL_PLATFORM_XCB_SCREEN_EXT 0x31DE
#endif

// Compares whole space-separated names, because a plain substring search would find
// "EGL_EXT_device_query" inside "EGL_EXT_device_query_name". A null list, which eglQueryString
// returns on failure, counts as having no extensions.
bool hasExtension(const char* extensions, std::string_view name) {
    if (!extensions) return false;
    std::string_view list(extensions);
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(start, end - start) == name) return true;
        // Steps over the space; after the last name this passes the end of the list and stops the
        // loop.
        start = end + 1;
    }
    return false;
}

// The platform is named explicitly, so EGL does not have to guess what kind of native pointer it
// is given. EGL_NO_DISPLAY comes back for other kinds of display, and rendererOf() reports it as
// unknown.
EGLDisplay eglDisplayFor(GdkDisplay* display) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    if (GDK_IS_X11_DISPLAY(display)) {
        return getPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
    }
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        return getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display),
                                  nullptr);
    }
#endif
    return EGL_NO_DISPLAY;
}

// The device behind an initialised display, where EGL_EXT_device_query is offered.
std::optional<DisplayRenderer> fromDevice(EGLDisplay display) {
    // This is a client extension, so it is looked up without a display; the driver query below
    // belongs to a display and is looked up on that one.
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_query"))
        return std::nullopt;
    auto queryDisplay =
        reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
    auto queryDevice =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (!queryDisplay || !queryDevice || !queryDisplay(display, EGL_DEVICE_EXT, &device) || !device) {
        return std::nullopt;
    }
    const char* extensions = queryDevice(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
    if (hasExtension(extensions, "EGL_MESA_device_software")) {
        return DisplayRenderer{DisplayRendering::softwareOnly, "software device"};
    }
    return DisplayRenderer{DisplayRendering::hardware, "GPU device"};
}

// Mesa's driver name, where EGL_MESA_query_driver is offered.
std::optional<DisplayRenderer> fromDriverName(EGLDisplay display) {
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) return std::nullopt;
    using DriverName = const char* (*)(EGLDisplay);
    auto driverName = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
    const char* name = driverName ? driverName(display) : nullptr;
    // No name means no opinion, not software: the caller then relies on the device alone or stays
    // at unknown.
    if (!name) return std::nullopt;
    const bool isSoftware = std::strcmp(name, "swrast") == 0 || std::strcmp(name, "kms_swrast") == 0;
    return DisplayRenderer{isSoftware ? DisplayRendering::softwareOnly : DisplayRendering::hardware, name};
}

// What an EGL display found for a native display says about it. The display stays initialised:
// terminating it would unload the GL driver, which leaves the driver's one-time allocations
// behind, and the web engine loads the same driver again.
DisplayRenderer rendererOf(EGLDisplay egl) {
    if (egl == EGL_NO_DISPLAY) return {DisplayRendering::unknown, "no EGL for this kind of display"};
    if (!eglInitialize(egl, nullptr, nullptr)) return {DisplayRendering::softwareOnly, "EGL unavailable"};
    DisplayRenderer renderer{DisplayRendering::unknown, "EGL cannot name its device"};
    // Has to come after eglInitialize, as the extension string of a display can be read only once
    // it is initialised.
    auto named = fromDriverName(egl);
    // The device's verdict wins over the driver's name. The name replaces the description only
    // when both agree: a hardware device with driver "swrast" stays hardware, described as "GPU
    // device".
    if (auto device = fromDevice(egl)) {
        renderer = *device;
        // The driver's name says more in the log than the kind of device.
        if (named && named->rendering == device->rendering) renderer.description = named->description;
    } else if (named) {
        renderer = *named;
    }
    return renderer;
}

}  // namespace

DisplayRenderer probeDisplayRenderer(GdkDisplay* display) {
    if (!display) return {DisplayRendering::unknown, "no display"};
    return rendererOf(eglDisplayFor(display));
}

std::optional<std::string> x11DisplayNameForOwnProbe(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_platform_xcb"))
        return std::nullopt;
    const char* name = gdk_display_get_name(display);
    if (!name) return std::nullopt;
    return std::string(name);
}

DisplayRenderer probeX11DisplayRenderer(const std::string& displayName) {
    // xcb_connect sets this to the screen number in the name, so ":0.1" gives 1, and the attribute
    // list passes it on to have EGL use the same screen.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screen);
    // xcb_connect returns a connection object even when it fails, so the error is asked for
    // separately and the object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {DisplayRendering::unknown, "cannot connect to " + displayName};
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const EGLint attributes[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screen, EGL_NONE};
    EGLDisplay egl = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_XCB_EXT, connection, attributes)
                                        : EGL_NO_DISPLAY;
    if (egl == EGL_NO_DISPLAY) xcb_disconnect(connection);
    // Otherwise the connection stays open for the EGL display that keeps the driver loaded.
    return rendererOf(egl);
}

}  // namespace qvt::host
