// ScreenLookup: finding screens in the platform's current list (main screen first).
//
//   auto screens = platform.screens.screens();
//   if (auto under = screenContainingPoint(screens, panels.mouseLocation())) ...
//
// Pure functions over the list; the first match in list order wins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Screens.h"

namespace qvt {

// The screen's display number ("NSScreenNumber"), or nothing when it has none.
std::optional<std::uint32_t> displayId(const Screen& screen);

// The first screen with that display number.
std::optional<Screen> screenForDisplayId(const std::vector<Screen>& screens, std::uint32_t displayId);

// The first screen whose frame contains the point (global coordinates; the top and right edges are
// outside).
std::optional<Screen> screenContainingPoint(const std::vector<Screen>& screens, Point point);

// The main screen, else the first in the platform's list; nothing without screens.
std::optional<Screen> mainOrFirstScreen(const Screens& screens);

}  // namespace qvt
