// FlyoutDismissal: what closes an open flyout besides its own page: a click outside it (in another
// application, or in one of this application's windows) and, for some kinds, its panel losing key
// status. A flyout is dismissed only once it is ready, after its grace period, and (except the
// calendar and notifications) not by a click on the button that opened it.
//
//   FlyoutDismissal dismissal({.runtime = runtime, .log = log, .panels = panels, .taskbar = taskbar,
//                              .slots = flyouts, .close = [this](WindowCase kind) { close(kind); }});
//   dismissal.watchOutsideClicksLater(WindowCase::start, 0.45);
//   dismissal.watchResignKey(WindowCase::quickSettings);
//
// The monitors and the observer it installs live in the flyout's slot, so releasing the slot removes
// them; closures hold this weakly.
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <optional>

#include "foundation/windows/WindowCase.h"
#include "panels/FlyoutSlots.h"
#include "panels/TaskbarPanels.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Runtime.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class FlyoutDismissal {
public:
    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        Panels& panels;
        // The taskbar's panels; they outlive this.
        TaskbarPanels& taskbar;
        // The flyouts' slots; they outlive this.
        FlyoutSlots& slots;
        // Closes the kind's flyout.
        std::function<void(WindowCase)> close;
    };

    explicit FlyoutDismissal(Dependencies dependencies);
    FlyoutDismissal(const FlyoutDismissal&) = delete;
    FlyoutDismissal& operator=(const FlyoutDismissal&) = delete;

    // Installs the kind's outside-click monitors now, replacing earlier ones.
    void watchOutsideClicks(WindowCase windowCase);
    // Installs them after `delay` seconds, or on the next turn without one, provided the flyout's
    // panel is still the one open now.
    void watchOutsideClicksLater(WindowCase windowCase, std::optional<double> delay);
    // Closes the kind's flyout when its panel stops being the key window.
    void watchResignKey(WindowCase windowCase);

private:
    bool isArmed(WindowCase windowCase, const FlyoutSlot& slot) const;
    void outsideClickInOwnWindow(WindowCase windowCase, const Event& event);
    void outsideClickElsewhere(WindowCase windowCase);
    void flyoutResignedKey(WindowCase windowCase);

    Runtime& runtime_;
    Logger logger_;
    Panels& panels_;
    TaskbarPanels& taskbar_;
    FlyoutSlots& slots_;
    std::function<void(WindowCase)> close_;
    WeakPtrFactory<FlyoutDismissal> weakFactory_{this};
};

}  // namespace qvt
