// SkyLightWindowServer: the private window-server calls that put an application and a window in
// front when Accessibility and application activation are not enough.
//
//   SkyLightWindowServer skyLight(windowServer);
//   bool front = skyLight.setFrontProcess(pid);        // GetProcessForPID + SLPSSetFrontProcessWithOptions
//   auto ordered = skyLight.orderWindowToFront(103);   // SLSSetFrontWindow, then SLSOrderWindow
//
// The port binds the functions at run time; a missing library or symbol leaves its function absent
// and this skips that step. No call is required to succeed: a non-zero status only means the step
// had no effect. One instance serves the process and is read-only after construction.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/WindowServer.h"

namespace qvt {

class SkyLightWindowServer {
public:
    // Foreground the process without bringing all its windows (the platform's option value 3).
    static constexpr std::uint32_t kFrontProcessOptions = 3;
    // SLSOrderWindow's mode that orders a window above all others.
    static constexpr std::int32_t kOrderAbove = 1;

    explicit SkyLightWindowServer(WindowServer& windowServer) : windowServer_(windowServer) {}

    // True when both front-process calls exist and both answered 0.
    bool setFrontProcess(int pid);

    struct OrderResult {
        std::optional<std::int32_t> setFrontStatus;  // absent: not called
        std::optional<std::int32_t> orderStatus;

        bool anySucceeded() const { return setFrontStatus == 0 || orderStatus == 0; }
    };
    // Only with a main connection and a valid window number; each present function is called once.
    OrderResult orderWindowToFront(std::int64_t windowId);

private:
    WindowServer& windowServer_;
};

}  // namespace qvt
