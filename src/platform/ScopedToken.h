// ScopedToken: owns one registration with a port (an event monitor, an observer) and hands its token
// back to the port when it is destroyed or reset, so an owner that keeps its registrations as
// members cannot leave one behind.
//
//   ScopedEventMonitor monitor(panels, panels.addGlobalMonitor(mask, handler));
//   monitor.reset();           // removed from the port now
//   monitors.push_back(std::move(monitor));   // moving hands the registration on; it stays one
//
// The port must outlive every handle made with it. Ports name their own handles (Panels.h,
// Screens.h). Thread affinity: that of the port's remove call (main queue for Panels and Screens).
#pragma once

#include <utility>

namespace qvt {

template <typename Port, typename Token, void (Port::*Remove)(Token)>
class ScopedToken {
public:
    ScopedToken() = default;
    ScopedToken(Port& port, Token token) : port_(&port), token_(std::move(token)) {}
    ScopedToken(const ScopedToken&) = delete;
    ScopedToken& operator=(const ScopedToken&) = delete;
    ScopedToken(ScopedToken&& other) noexcept
        : port_(std::exchange(other.port_, nullptr)), token_(std::move(other.token_)) {}
    ScopedToken& operator=(ScopedToken&& other) noexcept {
        if (this != &other) {
            reset();
            port_ = std::exchange(other.port_, nullptr);
            token_ = std::move(other.token_);
        }
        return *this;
    }
    ~ScopedToken() { reset(); }

    // Removes the registration from the port, when there is one; afterwards the handle is empty.
    void reset() {
        if (auto* port = std::exchange(port_, nullptr)) (port->*Remove)(token_);
    }
    bool isActive() const { return port_ != nullptr; }

private:
    Port* port_ = nullptr;
    Token token_{};
};

}  // namespace qvt
