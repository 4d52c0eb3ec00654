// Alerts: the application's modal alerts, a message with a few buttons that waits for the user.
//
//   auto pressed = alerts.runModal({.style = AlertStyle::informational,
//                                   .messageText = "Restore macOS Dock?",
//                                   .informativeText = "...",
//                                   .buttons = {"Restore & Quit", "Quit Without Restoring", "Cancel"}});
//   if (pressed == 0) restore();
//
// `runModal` returns only when the alert is gone: the host runs a nested event loop meanwhile, so
// timers and other main-queue work still run; the simulated Mac answers at once with what the test
// told it to press. The answer is the index of the pressed button in `buttons`, or nothing when the
// alert ended some other way (closed, or the application is going away).
//
// Thread affinity: main queue only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qvt {

enum class AlertStyle { warning, informational, critical };

struct AlertSpec {
    AlertStyle style = AlertStyle::warning;
    std::string messageText;
    std::string informativeText;
    // In the order they are added: the first is the default button.
    std::vector<std::string> buttons;

    bool operator==(const AlertSpec&) const = default;
};

class Alerts {
public:
    virtual ~Alerts() = default;

    virtual std::optional<std::size_t> runModal(const AlertSpec& alert) = 0;
};

}  // namespace qvt
