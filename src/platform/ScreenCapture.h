// ScreenCapture: pictures of the screen and its windows, starting with the access check.
//
//   if (!screenCapture.preflightAccess()) return std::nullopt;   // no thumbnails, nothing asked
//   screenCapture.shareableWindows({.excludesDesktopWindows = true, .onScreenWindowsOnly = false},
//                                  [](Result<std::vector<ShareableWindow>> windows) { ... });
//   screenCapture.captureWindowImage(window, configuration, [](Result<CapturedImage> image) { ... });
//
// Screen Recording is a privacy grant the user gives in System Settings. A preflight never shows
// anything; a request shows the system's dialog when access was never decided and answers the
// access as it stands.
//
// The two queries are asynchronous, as the Mac's window capture is: each completion is called
// exactly once, on a queue of the adapter's choosing (never inside the call that started it), and
// possibly long after the caller stopped waiting for it. Callers that give up after a deadline must
// keep what the completion touches alive themselves (capture it by shared ownership). Failures come
// as errors: "permission_denied" without Screen Recording access, "window_not_found" for a window
// that is gone, "capture_failed" for anything else the platform reports.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt {

// A window that may be captured (SCWindow).
struct ShareableWindow {
    std::uint32_t windowID = 0;
    std::string title;
    int ownerProcessID = 0;

    bool operator==(const ShareableWindow&) const = default;
};

struct ShareableContentOptions {
    bool excludesDesktopWindows = true;
    // Off: minimised and hidden windows are included.
    bool onScreenWindowsOnly = false;
};

// How one window is captured (SCStreamConfiguration for a single-window, desktop-independent filter).
struct CaptureConfiguration {
    std::int64_t width = 0;  // pixels
    std::int64_t height = 0;
    bool scalesToFit = true;
    bool preservesAspectRatio = true;
    bool showsCursor = false;
    bool ignoresShadowsSingleWindow = true;
    bool shouldBeOpaque = false;
    int captureResolution = 1;  // best

    bool operator==(const CaptureConfiguration&) const = default;
};

// Pixels: 8 bits per component, red, green, blue, alpha in that byte order, alpha premultiplied,
// rows top to bottom, each exactly width x 4 bytes.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class ScreenCapture {
public:
    using ShareableWindowsCompletion = std::function<void(Result<std::vector<ShareableWindow>>)>;
    using ImageCompletion = std::function<void(Result<CapturedImage>)>;

    virtual ~ScreenCapture() = default;

    // CGPreflightScreenCaptureAccess / CGRequestScreenCaptureAccess.
    virtual bool preflightAccess() = 0;
    virtual bool requestAccess() = 0;

    // SCShareableContent: the windows that can be captured now.
    virtual void shareableWindows(ShareableContentOptions options, ShareableWindowsCompletion completion) = 0;

    // SCScreenshotManager: one picture of the window. With scalesToFit the picture fits within the
    // configured size; adapters may answer a larger one, which the caller scales down itself.
    virtual void captureWindowImage(const ShareableWindow& window, const CaptureConfiguration& configuration,
                                    ImageCompletion completion) = 0;
};

}  // namespace qvt
