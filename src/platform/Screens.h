// Screens: the displays connected to the machine, as the window server lays them out.
//
//   for (const Screen& screen : screens.screens()) {
//       if (auto number = screen.displayNumber()) place(*number, screen.frame);
//   }
//   screenObserver_ = ScopedScreenObserver(
//       screens, screens.addScreenParametersObserver([weak = weak_from_this()] { ... }));
//
// Coordinates are global screen coordinates (Geometry.h): the origin is the bottom left of the
// main screen, y grows upwards, and a screen above or left of the main one has negative
// coordinates. The list is ordered and its first entry is the main screen, the one that holds the
// origin; that is also what `mainScreen` answers (the primary display, not the screen of whatever
// window happens to be key, so the taskbar does not wander with the focus).
//
// A screen's identity ("NSScreenNumber" in its device description, the window server's display
// number) is optional: a screen may lack it, or carry something that is not a number, and callers
// must skip such a screen wherever display numbers matter.
//
// Thread affinity: main queue. Observers are called on the main queue after the list changed
// (a display added, removed, moved or resized); one change may be reported more than once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PlistValue.h"
#include "platform/Runtime.h"
#include "platform/ScopedToken.h"

namespace qvt {

inline constexpr const char* kScreenNumberKey = "NSScreenNumber";

struct Screen {
    // Tells two screen objects apart while they are connected; not a display number.
    std::uint64_t identity = 0;
    Rect frame;         // the whole display
    Rect visibleFrame;  // without the areas the system reserves (menu bar, panels of others)
    double backingScaleFactor = 1;
    std::string localizedName;
    // The platform's device description; "NSScreenNumber" holds the display number.
    PlistValue deviceDescription = PlistValue::dictionary();

    // The display number, or nothing when the description lacks one or holds something that is
    // not a number in the unsigned 32-bit range (a fraction is dropped, as the platform does).
    std::optional<std::uint32_t> displayNumber() const {
        auto* value = deviceDescription.find(kScreenNumberKey);
        if (!value) return std::nullopt;
        auto number = value->asNumber();
        if (!number || !(*number >= 0) || !(*number <= 4294967295.0)) return std::nullopt;
        return static_cast<std::uint32_t>(*number);
    }

    bool operator==(const Screen&) const = default;
};

// The screen a rectangle overlaps most, the first of equals in list order; nothing when it overlaps
// none (touching edges do not count). This is the screen a window with that frame is on.
inline std::optional<Screen> screenOverlappingMost(const std::vector<Screen>& screens, const Rect& rect) {
    const Screen* best = nullptr;
    double bestArea = 0;
    for (const Screen& screen : screens) {
        double area = rect.overlapArea(screen.frame);
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

struct ObserverToken {
    std::uint64_t id = 0;
    bool operator==(const ObserverToken&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;

    // The connected screens, main screen first; empty when none is connected.
    virtual std::vector<Screen> screens() const = 0;

    // The main screen (the first of `screens`), or nothing when no screen is connected.
    virtual std::optional<Screen> mainScreen() const = 0;

    // Calls `onChange` on the main queue whenever the screens or their frames changed, until the
    // token is removed.
    virtual ObserverToken addScreenParametersObserver(Task onChange) = 0;
    // Stops an observer; unknown tokens are ignored.
    virtual void removeObserver(ObserverToken token) = 0;
};

// An installed screen-parameters observer, removed when the handle goes.
using ScopedScreenObserver = ScopedToken<Screens, ObserverToken, &Screens::removeObserver>;

}  // namespace qvt
