// WebViewAcceleration: the hardware-acceleration policy of the shell's web views. Accelerated
// compositing pays off on a GPU; where the display only has a software rasteriser (virtual X
// servers, many virtual machines, CI) it costs start-up time and memory in every content process
// for nothing. So, unless told otherwise, the views never accelerate on a software-only display
// and keep the engine's default elsewhere (also when the display cannot be placed).
//
//   auto choice = chooseWebViewAcceleration(options.webViewAcceleration,
//                                           runtime.environment(kWebViewAccelerationVariable),
//                                           [&] { return host::probeDisplayRenderer(display); });
//   logger.info(choice.logLine());
//
// What was asked wins over the display: the "--webview-acceleration" option, else the environment
// variable QVT_WEBVIEW_ACCELERATION, each one of "auto", "never", "always" or "default" (the
// engine's own choice); "auto" asks the display. The display is probed only when it decides. An
// environment value that names none of these is ignored and reported. The display's probe can take
// a while; a caller that must not wait for it asks chooseAskedWebViewAcceleration first and
// probes only when that leaves the choice to the display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/HardwareAcceleration.h"

namespace qvt {

inline constexpr std::string_view kWebViewAccelerationVariable = "QVT_WEBVIEW_ACCELERATION";

enum class WebViewAccelerationRequest { automatic, never, always, engineDefault };

// "auto", "never", "always" or "default", in any case; nothing for any other text.
std::optional<WebViewAccelerationRequest> parseWebViewAccelerationRequest(std::string_view text);

struct WebViewAccelerationChoice {
    enum class Source { option, environment, display };

    host::HardwareAccelerationPolicy policy = host::HardwareAccelerationPolicy::engineDefault;
    Source source = Source::display;
    // What the display offered, when it was asked.
    std::optional<host::DisplayRenderer> display;
    // An environment value that was not understood and so played no part.
    std::optional<std::string> ignoredEnvironmentValue;

    // "web view hardware acceleration: never (the display renders in software only: swrast)"
    std::string logLine() const;
    // "option", "environment" or "display".
    std::string_view sourceName() const;
};

// The choice when what was asked makes it without the display; nothing when the display decides.
std::optional<WebViewAccelerationChoice> chooseAskedWebViewAcceleration(
    std::optional<WebViewAccelerationRequest> option, const std::optional<std::string>& environment);

WebViewAccelerationChoice chooseWebViewAcceleration(
    std::optional<WebViewAccelerationRequest> option, const std::optional<std::string>& environment,
    const std::function<host::DisplayRenderer()>& probeDisplay);

}  // namespace qvt
