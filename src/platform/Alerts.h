// Alerts: the application's alerts, a message with a few buttons that the user answers later.
//
//   restorePrompt_ = alerts.present({.style = AlertStyle::informational,
//                                    .messageText = "Restore macOS Dock?",
//                                    .informativeText = "...",
//                                    .buttons = {"Restore & Quit", "Quit Without Restoring", "Cancel"}},
//                                   [weak = weak_from_this()](std::optional<std::size_t> pressed) {
//                                       if (auto self = weak.lock()) self->restorePromptAnswered(pressed);
//                                   });
//   ...
//   restorePrompt_.reset();   // takes the alert off the screen unanswered: no completion
//
// `present` shows the alert and returns at once; nothing waits for the answer and no nested event
// loop runs, so the main queue, its timers and signal sources keep being served while the alert is
// up. The alert takes input ahead of the application's other windows, as a modal alert does.
//
// The completion runs at most once, on the main queue, as an event of its own (never inside
// `present`), with the index of the pressed button in `buttons`, or nothing when the user closed
// the alert without a button. The alert is already off the screen when it runs, and it may destroy
// the alert's handle or present another alert.
//
// Dismissal: destroying the handle of an alert still on screen closes it, and its completion is
// then never called, so an owner that lets go of its alert hears nothing more about it. Destroying
// the adapter closes every alert it still shows, the same way; handles that outlive it stay safe to
// destroy.
//
// Thread affinity: main queue only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

// An alert on screen, owned by whoever presented it. Destroying it takes the alert off the screen
// if it is still there, without calling its completion.
class PresentedAlert {
public:
    virtual ~PresentedAlert() = default;
};

class Alerts {
public:
    // The pressed button's index, or nothing when the alert was closed without a button.
    using Completion = std::function<void(std::optional<std::size_t> pressedButton)>;

    virtual ~Alerts() = default;

    [[nodiscard]] virtual std::unique_ptr<PresentedAlert> present(const AlertSpec& alert,
                                                                  Completion onComplete) = 0;
};

}  // namespace qvt
