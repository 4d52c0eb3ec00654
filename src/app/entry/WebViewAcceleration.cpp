/*
 * Settles one policy from up to three inputs in falling priority: the option, the environment
 * text, then a display probe. The first two are judged without touching the display, and an empty
 * answer there means that the probe must decide. The result carries its source and the probed
 * display, which the log line turns into a reason.
 */
#include "app/entry/WebViewAcceleration.h"

#include <algorithm>
#include <cctype>

namespace qvt {

namespace {

using host::DisplayRendering;
using host::HardwareAccelerationPolicy;

HardwareAccelerationPolicy policyAsked(WebViewAccelerationRequest request) {
    switch (request) {
        case WebViewAccelerationRequest::never: return HardwareAccelerationPolicy::never;
        case WebViewAccelerationRequest::always: return HardwareAccelerationPolicy::always;
        // An automatic request is turned away before this function is called; listing it here
        // keeps the switch complete.
        case WebViewAccelerationRequest::engineDefault:
        case WebViewAccelerationRequest::automatic: return HardwareAccelerationPolicy::engineDefault;
    }
    return HardwareAccelerationPolicy::engineDefault;
}

std::string displayReason(const host::DisplayRenderer& display) {
    switch (display.rendering) {
        case DisplayRendering::softwareOnly:
            return "the display renders in software only: " + display.description;
        case DisplayRendering::hardware: return "the display renders on a GPU: " + display.description;
        case DisplayRendering::unknown: return "the display's renderer is not known: " + display.description;
    }
    return display.description;
}

}  // namespace

// Case is folded but spaces are not trimmed: "NEVER" is understood, " never" is not.
std::optional<WebViewAccelerationRequest> parseWebViewAccelerationRequest(std::string_view text) {
    std::string lower(text);
    // The unsigned parameter matters: passing a negative char to std::tolower is undefined
    // behaviour.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "auto") return WebViewAccelerationRequest::automatic;
    if (lower == "never") return WebViewAccelerationRequest::never;
    if (lower == "always") return WebViewAccelerationRequest::always;
    if (lower == "default") return WebViewAccelerationRequest::engineDefault;
    return std::nullopt;
}

std::optional<WebViewAccelerationChoice> chooseAskedWebViewAcceleration(
    std::optional<WebViewAccelerationRequest> option, const std::optional<std::string>& environment) {
    WebViewAccelerationChoice choice;
    std::optional<WebViewAccelerationRequest> fromEnvironment;
    // An empty variable counts as unset, so it is not reported as ignored. Other unknown text is
    // recorded even when the option goes on to win.
    if (environment && !environment->empty()) {
        fromEnvironment = parseWebViewAccelerationRequest(*environment);
        if (!fromEnvironment) choice.ignoredEnvironmentValue = *environment;
    }
    // An option of "auto" still outranks the environment: with the option "auto" and the variable
    // "never", the request is automatic and the display decides.
    const auto request = option ? option : fromEnvironment;
    if (!request || *request == WebViewAccelerationRequest::automatic) return std::nullopt;
    choice.source =
        option ? WebViewAccelerationChoice::Source::option : WebViewAccelerationChoice::Source::environment;
    choice.policy = policyAsked(*request);
    return choice;
}

WebViewAccelerationChoice chooseWebViewAcceleration(
    std::optional<WebViewAccelerationRequest> option, const std::optional<std::string>& environment,
    const std::function<host::DisplayRenderer()>& probeDisplay) {
    if (auto asked = chooseAskedWebViewAcceleration(option, environment)) return *asked;
    WebViewAccelerationChoice choice;
    // The empty answer above carries no record of rejected text, so it is worked out again here.
    // For example, "fast" without an option on a software-only display gives the policy never, the
    // source display and "fast" as the ignored value.
    if (environment && !environment->empty() && !parseWebViewAccelerationRequest(*environment))
        choice.ignoredEnvironmentValue = *environment;
    choice.display = probeDisplay();
    // An unknown renderer is treated like hardware; only a definite software-only answer turns
    // acceleration off.
    choice.policy = choice.display->rendering == DisplayRendering::softwareOnly
                        ? HardwareAccelerationPolicy::never
                        : HardwareAccelerationPolicy::engineDefault;
    return choice;
}

std::string_view WebViewAccelerationChoice::sourceName() const {
    switch (source) {
        case Source::option: return "option";
        case Source::environment: return "environment";
        case Source::display: return "display";
    }
    return "display";
}

std::string WebViewAccelerationChoice::logLine() const {
    std::string reason;
    // The display is filled in only when it was probed, so its presence alone shows that it made
    // the choice.
    if (display) {
        reason = displayReason(*display);
    } else if (source == Source::option) {
        reason = "asked by --webview-acceleration";
    } else {
        reason = "asked by " + std::string(kWebViewAccelerationVariable);
    }
    return "web view hardware acceleration: " + std::string(host::policyName(policy)) + " (" + reason + ")";
}

}  // namespace qvt
