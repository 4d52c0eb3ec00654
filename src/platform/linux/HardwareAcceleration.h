// What the host's web views are told about hardware acceleration, and what the display offers to
// decide it from. Plain values, free of GTK and EGL, so the choice can be made and tested apart
// from the probe (DisplayRendererProbe) and the views (HostWebViewFactory).
#pragma once

#include <string>
#include <string_view>

namespace qvt::host {

// The policy a web view's settings get. `engineDefault` leaves WebKit's own choice untouched.
enum class HardwareAccelerationPolicy { engineDefault, never, always };

constexpr std::string_view policyName(HardwareAccelerationPolicy policy) {
    switch (policy) {
        case HardwareAccelerationPolicy::engineDefault: return "default";
        case HardwareAccelerationPolicy::never: return "never";
        case HardwareAccelerationPolicy::always: return "always";
    }
    return "default";
}

// How the display renders OpenGL: on a real GPU, only through a software rasteriser (virtual X
// servers, many virtual machines), or not known (the probe could not tell).
enum class DisplayRendering { hardware, softwareOnly, unknown };

struct DisplayRenderer {
    DisplayRendering rendering = DisplayRendering::unknown;
    // The driver or device the probe found ("swrast", "iris", ...), or why it found none.
    std::string description;

    bool operator==(const DisplayRenderer&) const = default;
};

}  // namespace qvt::host
