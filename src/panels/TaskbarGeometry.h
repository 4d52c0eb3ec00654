// TaskbarGeometry: where a taskbar panel stands on a screen and how much of the screen's bottom it
// keeps for itself, for each theme and size.
//
//   Rect frame = taskbarFrame(screen.frame, TaskbarTheme::macosDock, TaskbarSize::medium);
//   double band = taskbarReservedHeight(TaskbarTheme::macosDock, TaskbarSize::medium);  // 62
//
// Everything is measured against a screen's full frame (not its visible frame) in global
// coordinates. The two dock themes float above the bottom edge, and the band they reserve
// includes that gap. Pure functions.
#pragma once

#include "foundation/settings/SettingsEnums.h"
#include "platform/Geometry.h"

namespace qvt {

// The panel's height: small 40, medium 48, large 56 points.
double taskbarHeight(TaskbarSize size);

// The gap between the screen's bottom edge and the panel: 16 for islandDock, 14 for macosDock, 0
// for the themes that sit on the edge.
double taskbarBottomGap(TaskbarTheme theme);

// The band at the bottom of a screen that carries a taskbar panel: height plus gap.
double taskbarReservedHeight(TaskbarTheme theme, TaskbarSize size);

// The frame of the taskbar panel on a screen with that frame.
Rect taskbarFrame(const Rect& screenFrame, TaskbarTheme theme, TaskbarSize size);

// The strip along a screen's bottom edge that brings a hidden taskbar back: the full width, 2 points
// high.
Rect taskbarRevealStrip(const Rect& screenFrame);

}  // namespace qvt
