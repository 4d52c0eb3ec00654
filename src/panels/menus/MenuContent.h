// MenuContent: a native menu's view model as its hosting view drives it: its size, its drawing,
// and the pointer and modifier keys. Points are measured from the menu's top left.
//
// Each input answers whether the menu now looks different, so the host draws it again only then.
// A click may run an action that closes or replaces the menu, so the host must not touch the
// content after `pointerReleased` except through a handle it still holds.
// Thread affinity: main queue only.
#pragma once

#include <cstdint>

#include "panels/menus/LiquidGlassBackground.h"
#include "platform/Drawing.h"

namespace qvt {

class MenuContent {
public:
    virtual ~MenuContent() = default;
    virtual Size size() const = 0;
    virtual Drawing render(ColorScheme scheme) const = 0;
    virtual bool setModifierFlags(std::uint64_t flags) = 0;
    virtual bool pointerMoved(Point point) = 0;
    virtual bool pointerExited() = 0;
    virtual bool pointerPressed(Point point) = 0;
    virtual bool pointerReleased(Point point) = 0;

    // Steps the transitions under way (a row's highlight easing in or out) to the frame at
    // `seconds`, on one monotonic clock for every call; a transition begins at the first frame after
    // the change that started it. True when the menu now looks different.
    virtual bool advanceTransitions(double seconds) {
        (void)seconds;
        return false;
    }
    virtual bool hasRunningTransitions() const { return false; }
};

}  // namespace qvt
