// ScreenCapture: pictures of the screen and its windows, starting with the access check.
//
//   if (!screenCapture.preflightAccess()) return std::nullopt;   // no thumbnails, nothing asked
//
// Screen Recording is a privacy grant the user gives in System Settings. A preflight never shows
// anything; a request shows the system's dialog when access was never decided and answers the
// access as it stands.
// Thread affinity: any thread.
#pragma once

namespace qvt {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // CGPreflightScreenCaptureAccess / CGRequestScreenCaptureAccess.
    virtual bool preflightAccess() = 0;
    virtual bool requestAccess() = 0;
};

}  // namespace qvt
